// The round trip of a verify of a short battle (chapter 101, no plan) over loopback: login
// once, then a verify request through the real session, the server's replay in a child
// `korvel battle`, and the answer; against its natural limit, running that same
// `korvel battle` directly (the replay alone), timed in turn with it in the same loop.
// "vs_direct" is the ratio of their medians: what the session, the codec and the queue add.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "gameserver/battle_replay.h"
#include "gameserver/demo_client.h"
#include "gameserver/demo_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_VerifyOverLoopback(benchmark::State& state) {
  Korvel::GameServer::DemoServerOptions options;
  options.content = KORVEL_DEMO_CONTENT;
  options.battleProgram = KORVEL_EXECUTABLE;
  Korvel::GameServer::DemoServer server(options);
  Korvel::GameServer::BattleReplayer direct(KORVEL_EXECUTABLE, KORVEL_DEMO_CONTENT, std::chrono::seconds(60));
  Korvel::Testing::DemoClient client(server.Port());
  client.Call("login", Korvel::Testing::Fields({{"account", "bench"}}));
  const auto first = direct.Replay(101, 7, "");
  if (!first.report) throw std::runtime_error(first.error);
  const auto& report = *first.report;
  const Korvel::Sproto::Message claim = Korvel::Testing::Fields(
      {{"chapter", 101}, {"seed", 7}, {"plan", ""}, {"result", report["result"].get<std::string>()},
       {"digest", report["digest"].get<std::string>()},
       {"gold", static_cast<std::int64_t>(std::floor(report["totals"]["KillGoldTotal"].get<double>()))},
       {"crystal", report["crystal"]["CrystalBlood"].get<std::int64_t>()},
       {"logicFrames", report["logicFrames"].get<std::int64_t>()}});
  std::vector<double> verifies, replays;
  for (auto _ : state) {
    const auto start = Clock::now();
    const auto answer = client.Call("verify", claim);
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(direct.Replay(101, 7, ""));
    const auto end = Clock::now();
    if (*Korvel::Sproto::FieldOf<std::string>(answer, "verdict") != "verified") state.SkipWithError("not verified");
    verifies.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    replays.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  state.counters["verify_ms"] = Median(verifies);
  state.counters["direct_ms"] = Median(replays);
  state.counters["vs_direct"] = Median(verifies) / Median(replays);
}
BENCHMARK(BM_VerifyOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
