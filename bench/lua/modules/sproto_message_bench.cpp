// The C++ sproto codec on the demo's verify request (encode, then decode of the bytes),
// against its natural peer: the Lua module sproto.core doing the same from a Lua loop, on
// the same schema and message in the same run. Both loops run kCalls round trips per
// iteration; "vs_lua" is the C++ codec's share of the Lua module's time (below 1: faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include <lua.hpp>

#include "lua/modules/builtin_modules.h"
#include "lua/modules/sproto_compiler.h"
#include "lua/modules/sproto_message.h"
#include "lua/modules/sproto_schema.h"

namespace {

// Compiles the demo schema to binary and hands that binary and the same plan text to both sides,
// with all set-up kept outside the timed loops. The C++ round trips run inside the benchmark's
// state loop; the Lua ones run afterwards in a Lua state of their own, timed with the same steady
// clock. Both times are reduced to seconds per round trip, so the ratio holds even if the two
// sides run different numbers of rounds. The message is written out once in Lua and once in C++,
// and the two must stay equal.
constexpr int kCalls = 1000;

std::string DemoSchemaBinary() {
  std::ifstream in(KORVEL_DEMO_SPROTO, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Korvel::Sproto::CompileSchema(text, "demo.sproto");
}

// A verify request with a plan of a dozen actions, as the demo sends it.
std::string Plan() {
  std::string plan = R"({"actions": [)";
  for (int n = 0; n < 12; ++n) {
    // The separator goes before every action but the first: n = 0 adds none, n = 3 starts with a
    // comma and gives frame 300. The std::string wrapper is needed because two plain character
    // pointers cannot be added.
    plan += (n ? ", " : "") + std::string(R"({"frame": )") + std::to_string(100 * n) +
            R"(, "do": "place", "tower": 1, "level": 1, "cell": [6, 2]})";
  }
  return plan + "]}";
}

double LuaSecondsPerCall(const std::string& binary, const std::string& plan, int rounds) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  Korvel::Lua::OpenBuiltinModules(L);
  // Pushed with an explicit length, so zero bytes in the binary do not cut it short.
  lua_pushlstring(L, binary.data(), binary.size());
  lua_setglobal(L, "SCHEMA");
  lua_pushlstring(L, plan.data(), plan.size());
  lua_setglobal(L, "PLAN");
  const char* code = R"lua(
    local core = require "sproto.core"
    local P = core.newproto(SCHEMA)
    local _, request = core.protocol(P, "verify")
    local message = { chapter = 101, seed = 7, plan = PLAN, result = "won",
                      digest = "db11ef6aa9271e218d654aedf616e872cc564a20", gold = 600, crystal = 40,
                      logicFrames = 4321 }
    return function(n)
      local sum = 0
      for _ = 1, n do
        local decoded = core.decode(request, core.encode(request, message))
        sum = sum + decoded.gold
      end
      return sum
    end
  )lua";
  if (luaL_dostring(L, code) != LUA_OK) throw std::runtime_error(lua_tostring(L, -1));
  // The chunk leaves its loop function on the stack; luaL_ref pops it and keeps it in the
  // registry, so it cannot be collected and each round fetches it without a lookup by name.
  const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushinteger(L, kCalls);
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  lua_close(L);
  return seconds / (static_cast<double>(rounds) * kCalls);
}

void BM_VerifyRoundTrip(benchmark::State& state) {
  const std::string binary = DemoSchemaBinary();
  const auto schema = Korvel::Sproto::Schema::Read(
      std::span(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()));
  const Korvel::Sproto::Type& request = *schema->FindProtocol("verify")->request;
  Korvel::Sproto::Message message;
  message["chapter"] = 101;
  message["seed"] = 7;
  message["plan"] = Plan();
  message["result"] = "won";
  message["digest"] = "db11ef6aa9271e218d654aedf616e872cc564a20";
  message["gold"] = 600;
  message["crystal"] = 40;
  message["logicFrames"] = 4321;
  std::string bytes;
  std::int64_t rounds = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int n = 0; n < kCalls; ++n) {
      // Clearing inside the loop lets the buffer's storage be reused, and after the last round it
      // still holds one encoded message, whose size gives the byte count below.
      bytes.clear();
      Korvel::Sproto::Encode(request, message, bytes);
      const auto decoded = Korvel::Sproto::Decode(
          request, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      sum += *Korvel::Sproto::FieldOf<std::int64_t>(decoded, "gold");
    }
    benchmark::DoNotOptimize(sum);
    ++rounds;
  }
  const double cppSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / (static_cast<double>(rounds) * kCalls);
  // Runs after the state loop, so it adds nothing to the benchmark's own time. The floor of 5
  // steadies short runs: 2 C++ rounds are compared with 5 Lua rounds, 40 with 40.
  const double luaSeconds = LuaSecondsPerCall(binary, Plan(), static_cast<int>(std::max<std::int64_t>(rounds, 5)));
  state.SetItemsProcessed(rounds * kCalls);
  state.SetBytesProcessed(rounds * kCalls * static_cast<std::int64_t>(bytes.size()));
  state.counters["cpp_us"] = cppSeconds * 1e6;
  state.counters["lua_us"] = luaSeconds * 1e6;
  state.counters["vs_lua"] = cppSeconds / luaSeconds;
}
BENCHMARK(BM_VerifyRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
