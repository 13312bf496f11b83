// Start-up of the korvel program: a small command (--version, --help, cat of a 1.4 KiB file)
// from spawn to exit, against its natural limit: spawning /bin/true, a program that does
// nothing, timed in turn with it in the same loop so that both see the same machine. The
// "vs_true" counter is the ratio of their medians. Goal: each command under 3 ms on an idle
// machine, about 2.5 times /bin/true. --version and --help meet it; cat does not yet, since
// opening libzip, which brings libcrypto.so with it, is most of its time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/process_timing.h"
#include "package/package_writer.h"
#include "support/scratch_directory.h"

namespace {

using Korvel::Bench::Median;
using Korvel::Bench::SecondsToRun;

constexpr const char* kSalt = "StartupBenchSalt0123";

// A content root holding one packed 1.4 KiB script, made once.
const std::filesystem::path& ContentRoot() {
  static const Korvel::Testing::ScratchDirectory root{"korvel-startup-bench"};
  static const bool written = [] {
    std::string script;
    while (script.size() < 1434) script += "local tower = Battle.TowerAI.New() -- one line\n";
    script.resize(1434);
    Korvel::Package::PackageWriter writer(kSalt);
    writer.Add("Scripts/main.lua", script);
    writer.Write(root.Path(), "1.0.15", "1", "http://127.0.0.1/");
    return true;
  }();
  (void)written;
  return root.Path();
}

void RunCommand(benchmark::State& state, std::vector<std::string> arguments) {
  std::vector<std::string> command{KORVEL_EXECUTABLE};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const std::vector<std::string> limit{"/bin/true"};
  std::vector<double> korvel, trivial;
  for (auto _ : state) {
    const double seconds = SecondsToRun(command);
    korvel.push_back(seconds);
    state.SetIterationTime(seconds);
    trivial.push_back(SecondsToRun(limit));
  }
  state.counters["median_ms"] = Median(korvel) * 1e3;
  state.counters["true_ms"] = Median(trivial) * 1e3;
  state.counters["vs_true"] = Median(korvel) / Median(trivial);
}

void BM_Version(benchmark::State& state) { RunCommand(state, {"--version"}); }
BENCHMARK(BM_Version)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Help(benchmark::State& state) { RunCommand(state, {"--help"}); }
BENCHMARK(BM_Help)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_CatSmallFile(benchmark::State& state) {
  const auto packages = (ContentRoot() / "Packages").string();
  RunCommand(state, {"cat", "--root", packages, "--salt", kSalt, "Scripts/main.lua"});
}
BENCHMARK(BM_CatSmallFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
