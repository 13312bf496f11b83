// A bound method call and a bound field read from Lua, against the same two operations on a
// userdata written by hand on the plain Lua C API (luaL_checkudata, a method table and an
// __index function), and a method call on a userdata whose __index is its method table. Each benchmark iteration runs a Lua loop of kCalls operations, so the
// figures compare the per-operation cost of the bridge with its natural limit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "lua/bind/class.h"

namespace {

using namespace Korvel::LuaBind;

constexpr int kCalls = 1000;

struct Counter {
  int value = 3;
  int Value() const { return value; }
};

// ---- the hand-written userdata ----
const char* const kRawName = "RawCounter";

int RawValue(lua_State* L) {
  auto* counter = static_cast<Counter*>(luaL_checkudata(L, 1, kRawName));
  lua_pushinteger(L, counter->Value());
  return 1;
}

int RawIndex(lua_State* L) {
  auto* counter = static_cast<Counter*>(luaL_checkudata(L, 1, kRawName));
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "value") == 0) {
    lua_pushinteger(L, counter->value);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));  // the method table
  return 1;
}

void BindRaw(lua_State* L) {
  luaL_newmetatable(L, kRawName);
  lua_newtable(L);
  lua_pushcfunction(L, RawValue);
  lua_setfield(L, -2, "Value");
  lua_pushcclosure(L, RawIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  new (lua_newuserdatauv(L, sizeof(Counter), 0)) Counter();
  luaL_setmetatable(L, kRawName);
  lua_setglobal(L, "raw");
}

// The tightest method call the C API allows: __index is the method table itself (no
// fields), so the only C work per call is the method's own luaL_checkudata.
const char* const kTableName = "TableCounter";

void BindMethodTable(lua_State* L) {
  luaL_newmetatable(L, kTableName);
  lua_newtable(L);
  lua_pushcfunction(L, [](lua_State* S) {
    auto* counter = static_cast<Counter*>(luaL_checkudata(S, 1, kTableName));
    lua_pushinteger(S, counter->Value());
    return 1;
  });
  lua_setfield(L, -2, "Value");
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
  new (lua_newuserdatauv(L, sizeof(Counter), 0)) Counter();
  luaL_setmetatable(L, kTableName);
  lua_setglobal(L, "table_only");
}

struct Fixture {
  lua_State* L = NewState();
  std::shared_ptr<Counter> counter = std::make_shared<Counter>();
  Fixture() {
    Class<Counter>(L, "Bench.Counter").Field("value", &Counter::value).Method("Value", &Counter::Value);
    Stack<std::shared_ptr<Counter>>::Push(L, counter);
    lua_setglobal(L, "bound");
    BindRaw(L);
    BindMethodTable(L);
    RunChunk(L, "local n = " + std::to_string(kCalls) + R"(
      function method(o) local s = 0 for i = 1, n do s = s + o:Value() end return s end
      function field(o) local s = 0 for i = 1, n do s = s + o.value end return s end
    )", "bench");
  }
  ~Fixture() { CloseState(L); }
  void Run(benchmark::State& state, const char* function, const char* object) {
    for (auto _ : state) {
      lua_getglobal(L, function);
      lua_getglobal(L, object);
      ProtectedCall(L, 1, 1);
      benchmark::DoNotOptimize(lua_tointeger(L, -1));
      lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
  }
};

void BM_BoundMethodCall(benchmark::State& state) { Fixture().Run(state, "method", "bound"); }
void BM_PlainCApiMethodCall(benchmark::State& state) { Fixture().Run(state, "method", "raw"); }
void BM_PlainCApiMethodTableCall(benchmark::State& state) { Fixture().Run(state, "method", "table_only"); }
void BM_BoundFieldRead(benchmark::State& state) { Fixture().Run(state, "field", "bound"); }
void BM_PlainCApiFieldRead(benchmark::State& state) { Fixture().Run(state, "field", "raw"); }

BENCHMARK(BM_BoundMethodCall);
BENCHMARK(BM_PlainCApiMethodCall);
BENCHMARK(BM_PlainCApiMethodTableCall);
BENCHMARK(BM_BoundFieldRead);
BENCHMARK(BM_PlainCApiFieldRead);

}  // namespace
