// The whole korvel run in its default mode — the embedded content and game servers, the launch
// with extraction and update into a fresh data directory, the login, the battle, its
// verification by a replay in a child process, quit — from spawn to exit, against its natural
// limit: korvel battle playing the same battle alone in its own process, timed in turn with it
// in the same loop. Counters: the medians of both (run_ms, battle_alone_ms) and their ratio,
// from the run's summary the launch (to "main".Start), its extraction and update stages and
// the verification, and the battle part's speed in game time per wall time (goal: at least
// 1000 times real time).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process_timing.h"
#include "support/scratch_directory.h"

namespace {

using Json = nlohmann::ordered_json;
using Korvel::Bench::Median;
using Korvel::Bench::SecondsToRun;

Json ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Milliseconds from the first stage named `from` to the first named `to` in `stages`.
double Between(const Json& stages, const char* from, const char* to) {
  double start = -1, end = -1;
  for (const Json& stage : stages) {
    if (start < 0 && stage["stage"] == from) start = stage["atMs"].get<double>();
    if (end < 0 && stage["stage"] == to) end = stage["atMs"].get<double>() + stage["ms"].get<double>();
  }
  return start >= 0 && end >= 0 ? end - start : 0;
}

void BM_KorvelRun(benchmark::State& state) {
  const Korvel::Testing::ScratchDirectory scratch{"korvel-run-bench"};
  const std::string summaryFile = (scratch.Path() / "summary.json").string();
  const std::vector<std::string> run{KORVEL_EXECUTABLE, "run", "--summary-json", summaryFile};
  std::vector<double> runs, alone, launches, extractions, updates, verifies, speeds;
  for (auto _ : state) {
    const double seconds = SecondsToRun(run);
    state.SetIterationTime(seconds);
    runs.push_back(seconds);
    const Json summary = ReadJson(summaryFile);
    const Json& battle = summary["battle"];
    speeds.push_back(battle["speed"].get<double>());
    const Json& stages = summary["launches"][0]["stages"];
    launches.push_back(Between(stages, "AnalyticsStartup", "UnloadLaunchSceneFinish"));
    extractions.push_back(Between(stages, "ExtractPackage", "ExtractPackage"));
    updates.push_back(Between(stages, "UpdatePackage", "UpdatePackage"));
    verifies.push_back(Between(summary["game"], "verify", "verify"));
    alone.push_back(SecondsToRun({KORVEL_EXECUTABLE, "battle", "--events", "none", "--chapter",
                                  std::to_string(battle["chapter"].get<int>()), "--seed",
                                  std::to_string(battle["seed"].get<int>())}));
  }
  state.counters["run_ms"] = Median(runs) * 1e3;
  state.counters["battle_alone_ms"] = Median(alone) * 1e3;
  state.counters["vs_battle_alone"] = Median(runs) / Median(alone);
  state.counters["launch_ms"] = Median(launches);
  state.counters["extract_ms"] = Median(extractions);
  state.counters["update_ms"] = Median(updates);
  state.counters["verify_ms"] = Median(verifies);
  state.counters["battle_speed_x"] = Median(speeds);
}
BENCHMARK(BM_KorvelRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
