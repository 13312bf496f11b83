// The hot paths of the built-in modules against their natural limits, each called from Lua in
// the same way (a Lua loop of kCalls calls per iteration):
// - sproto encode of a message against a plain C API walk reading the same fields of the same
//   table (the table access every encoder must do), and decode against a plain C API build of
//   the same table;
// - sproto pack and unpack against copying the same bytes into a new Lua string;
// - a word filter test with 5000 words against one folding pass over the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include <lua.hpp>

#include "lua/modules/builtin_modules.h"
#include "lua/modules/sproto_compiler.h"

namespace {

constexpr int kCalls = 1000;

// Reads every field of a Person the way an encoder does, recursing into children.
lua_Integer Walk(lua_State* L, int index) {
  lua_Integer sum = 0;
  lua_getfield(L, index, "name");
  std::size_t size = 0;
  if (lua_tolstring(L, -1, &size)) sum += static_cast<lua_Integer>(size);
  lua_getfield(L, index, "age");
  sum += lua_tointeger(L, -1);
  lua_getfield(L, index, "marital");
  sum += lua_toboolean(L, -1);
  lua_getfield(L, index, "children");
  if (lua_istable(L, -1)) {
    const int children = lua_gettop(L);
    const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, children));
    for (lua_Integer i = 1; i <= count; ++i) {
      lua_geti(L, children, i);
      sum += Walk(L, lua_gettop(L));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 4);
  return sum;
}

int WalkPerson(lua_State* L) {
  lua_pushinteger(L, Walk(L, 1));
  return 1;
}

// Builds the table the decoder builds for the benchmark's message.
void Build(lua_State* L, int depth) {
  lua_createtable(L, 0, 4);
  lua_pushliteral(L, "Alice Example");
  lua_setfield(L, -2, "name");
  lua_pushinteger(L, 30 + depth);
  lua_setfield(L, -2, "age");
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, "marital");
  if (depth < 2) {
    lua_createtable(L, 3, 0);
    for (int i = 1; i <= 3; ++i) {
      Build(L, depth + 1);
      lua_rawseti(L, -2, i);
    }
    lua_setfield(L, -2, "children");
  }
}

int BuildPerson(lua_State* L) {
  Build(L, 0);
  return 1;
}

int CopyString(lua_State* L) {
  std::size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  lua_pushlstring(L, data, size);
  return 1;
}

int FoldPass(lua_State* L) {
  std::size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  unsigned hash = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    hash = hash * 31 + (byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
  }
  lua_pushboolean(L, hash == 0);
  return 1;
}

struct Fixture {
  lua_State* L = luaL_newstate();
  Fixture() {
    luaL_openlibs(L);
    Korvel::Lua::OpenBuiltinModules(L);
    const std::string schema = Korvel::Sproto::CompileSchema(
        ".Person { name 0:string age 1:integer marital 2:boolean children 3:*Person }");
    lua_pushlstring(L, schema.data(), schema.size());
    lua_setglobal(L, "SCHEMA");
    lua_register(L, "walk", WalkPerson);
    lua_register(L, "build", BuildPerson);
    lua_register(L, "copy", CopyString);
    lua_register(L, "fold", FoldPass);
    Run(R"lua(
      core = require "sproto.core"
      Person = core.querytype(core.newproto(SCHEMA), "Person")
      message = build()
      encoded = core.encode(Person, message)
      packed = core.pack(encoded)
      local words = {}
      for i = 1, 5000 do words[i] = string.format("w%04dq", i) end
      filter = require("korvel.wf.c").new(words)
      text = string.rep("The quick brown fox jumps over the lazy dog. ", 23)
      assert(not filter:test(text))
    )lua");
  }
  ~Fixture() { lua_close(L); }
  void Run(const char* code) {
    if (luaL_dostring(L, code) != LUA_OK) {
      std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
      std::abort();
    }
  }
  void Loop(benchmark::State& state, const char* body) {
    const std::string code = "return function(n) for i = 1, n do " + std::string(body) + " end end";
    Run(code.c_str());
    lua_setglobal(L, "loop");
    for (auto _ : state) {
      lua_getglobal(L, "loop");
      lua_pushinteger(L, kCalls);
      lua_call(L, 1, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
  }
};

void BM_SprotoEncode(benchmark::State& state) { Fixture().Loop(state, "core.encode(Person, message)"); }
void BM_TableWalk(benchmark::State& state) { Fixture().Loop(state, "walk(message)"); }
void BM_SprotoDecode(benchmark::State& state) { Fixture().Loop(state, "core.decode(Person, encoded)"); }
void BM_TableBuild(benchmark::State& state) { Fixture().Loop(state, "build()"); }
void BM_SprotoPack(benchmark::State& state) { Fixture().Loop(state, "core.pack(encoded)"); }
void BM_SprotoUnpack(benchmark::State& state) { Fixture().Loop(state, "core.unpack(packed)"); }
void BM_StringCopy(benchmark::State& state) { Fixture().Loop(state, "copy(encoded)"); }
void BM_WordFilterTest(benchmark::State& state) { Fixture().Loop(state, "filter:test(text)"); }
void BM_WordFilterMask(benchmark::State& state) { Fixture().Loop(state, "filter:mask(text)"); }
void BM_FoldPass(benchmark::State& state) { Fixture().Loop(state, "fold(text)"); }

BENCHMARK(BM_SprotoEncode);
BENCHMARK(BM_TableWalk);
BENCHMARK(BM_SprotoDecode);
BENCHMARK(BM_TableBuild);
BENCHMARK(BM_SprotoPack);
BENCHMARK(BM_SprotoUnpack);
BENCHMARK(BM_StringCopy);
BENCHMARK(BM_WordFilterTest);
BENCHMARK(BM_WordFilterMask);
BENCHMARK(BM_FoldPass);

}  // namespace
