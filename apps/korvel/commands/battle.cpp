// korvel battle: plays a chapter headlessly as the game's scripts would, and prints a JSON
// report of what happened, with its digest. With --seeds A..B it plays one battle per seed,
// each in a child process of its own (`korvel battle --seed S`, J at a time: the engine's
// world is process-wide), and prints one JSON line per seed in seed order and a summary.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/child_process.h"
#include "battle/sim/battle_player.h"
#include "battle/sim/battle_run.h"
#include "battle/sim/replay_page.h"
#include "command.h"
#include "command_files.h"

namespace korvel_cli {
namespace {

// Plays one battle in this process or a batch of them in child processes, depending on whether a
// seed range was given. RunBattle is the entry for both: ReadPlan first settles the chapter, then
// either a BattleRun plays here and its report is written out, or RunSeeds starts this same
// program once per seed. The batch parses the JSON report that a single run prints, so the
// report's field names and its place on standard output are also what the batch depends on. Each
// failure surfaces as a CommandError or UsageError.
constexpr int kHeadlessFps = 30;

// Exists so that the member initializer in BattleOptions can change the frame rate alone and keep
// the other defaults of BattleRunOptions.
Battle::BattleRunOptions HeadlessRun() {
  Battle::BattleRunOptions run;
  run.fps = kHeadlessFps;
  return run;
}

struct BattleOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  // From --chapter, else from the plan's "chapter".
  std::optional<std::int32_t> chapter;
  // A headless run draws nothing, so it renders about one frame per logic frame (0.033 s):
  // more frames would only cost time, and the result is the same at any rate.
  Battle::BattleRunOptions run = HeadlessRun();
  std::string report;
  std::string events = "all";
  std::string plan;
  std::string savePlan;
  std::string seeds;
  int jobs = 1;
  std::string replay;
};

// One child `korvel battle --seed S` run.
struct SeedChild {
  // Carried beside the process because the result line is keyed and labelled by seed, whatever
  // order the children end in.
  std::uint32_t seed = 0;
  std::unique_ptr<Korvel::ChildProcess> process;
};

// arguments[0] is the program to run. A start failure becomes a CommandError that says whether
// making the pipes or running the program failed, with the system's text for the error code.
SeedChild Spawn(const std::vector<std::string>& arguments, std::uint32_t seed) {
  try {
    return {seed, std::make_unique<Korvel::ChildProcess>(arguments)};
  } catch (const Korvel::ChildStartError& error) {
    const std::string reason = std::strerror(error.code().value());
    if (error.step() == Korvel::ChildStartError::Step::kPipe) throw CommandError("pipe: " + reason);
    throw CommandError("cannot run " + arguments[0] + ": " + reason);
  }
}

// Parses an inclusive range: "3..5" splits at index 1 into "3" and "5" and gives {3, 5}, and
// "7..7" is a range of one battle. Malformed, oversized or descending input is a UsageError.
std::pair<std::uint32_t, std::uint32_t> SeedRange(const std::string& text) {
  const std::size_t dots = text.find("..");
  const auto number = [&](const std::string& part) -> std::uint32_t {
    // Ten digits are enough for the largest 32-bit seed, 4294967295, and few enough that
    // std::stoull cannot overflow. Checking for digits also refuses signs and spaces, which
    // std::stoull would accept: "-1" would otherwise wrap to a huge number.
    if (part.empty() || part.size() > 10 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      throw UsageError("--seeds takes A..B with whole numbers, not " + text);
    }
    const unsigned long long value = std::stoull(part);
    // Ten digits can still exceed 32 bits: 4294967296 passes the length check and is refused here,
    // before the cast would turn it into 0.
    if (value > std::numeric_limits<std::uint32_t>::max()) throw UsageError("--seeds: " + part + " is too large");
    return static_cast<std::uint32_t>(value);
  };
  // Has to come before the substr calls: with no dots found, dots + 2 would wrap around to 1 and
  // read a number from the middle of the text.
  if (dots == std::string::npos) throw UsageError("--seeds takes A..B, not " + text);
  const std::uint32_t first = number(text.substr(0, dots));
  const std::uint32_t last = number(text.substr(dots + 2));
  if (last < first) throw UsageError("--seeds: " + text + " is an empty range");
  return {first, last};
}

// One battle per seed in child processes, `jobs` at a time; lines in seed order.
int RunSeeds(const BattleOptions& options) {
  const auto [first, last] = SeedRange(options.seeds);
  // The link names the running executable, so the children run the same program however this one
  // was started.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Arguments shared by all children; only --seed is added per child. The chapter is dereferenced
  // here, so ReadPlan must have filled it in first. Events are turned off because no result line
  // uses them.
  std::vector<std::string> common{self, "battle", "--content", options.content, "--chapter",
                                  std::to_string(*options.chapter), "--events", "none", "--fps",
                                  std::to_string(options.run.fps), "--max-seconds", std::to_string(options.run.maxSeconds),
                                  };
  // Passed on only when given, so that otherwise each child falls back to the plan's gold or the
  // default by itself.
  if (options.run.gold) {
    common.push_back("--gold");
    common.push_back(std::to_string(*options.run.gold));
  }
  if (!options.plan.empty()) {
    common.push_back("--plan");
    common.push_back(options.plan);
  }
  if (options.run.autoPlay) common.push_back("--auto");
  std::deque<std::uint32_t> waiting;
  // The counter is 64 bits wide because last may be 4294967295; a 32-bit counter would wrap to 0
  // and the loop would never end.
  for (std::uint64_t seed = first; seed <= last; ++seed) waiting.push_back(static_cast<std::uint32_t>(seed));
  std::vector<SeedChild> running;
  std::map<std::uint32_t, nlohmann::ordered_json> lines;
  std::uint32_t nextLine = first;
  bool failed = false;
  // Prints each finished line whose predecessors are all out. With seeds 3..5, if 4 ends first it
  // is held; when 3 ends, 3 and 4 are printed and nextLine becomes 5. Flushing each line lets a
  // reader of the output follow a long batch.
  const auto flush = [&] {
    while (lines.contains(nextLine)) {
      std::cout << lines[nextLine].dump() << "\n" << std::flush;
      lines.erase(nextLine);
      // Stops before the increment, which would wrap to 0 when last is the largest 32-bit value.
      if (nextLine == last) break;
      nextLine += 1;
    }
  };
  int wins = 0;
  double crystalSum = 0;
  double frameSum = 0;
  std::optional<std::int64_t> worst;
  std::size_t played = 0;
  while (!waiting.empty() || !running.empty()) {
    // Refills free places up to the job limit. The option check keeps jobs at 1 or more; with 0
    // nothing would start and the outer loop would never end.
    while (!waiting.empty() && static_cast<int>(running.size()) < options.jobs) {
      std::vector<std::string> arguments = common;
      arguments.push_back("--seed");
      arguments.push_back(std::to_string(waiting.front()));
      running.push_back(Spawn(arguments, waiting.front()));
      waiting.pop_front();
    }
    // One pass over the running children. The index advances only past a child that is still
    // going, since erasing a finished one moves the next child into its place.
    for (std::size_t i = 0; i < running.size();) {
      SeedChild& child = running[i];
      // A true result leaves the child in the list for the next pass; a false one means its output
      // is complete and its exit status can be collected.
      if (child.process->Read(std::chrono::milliseconds(20))) {
        ++i;
        continue;
      }
      const int status = child.process->Wait();
      nlohmann::ordered_json line = {{"seed", child.seed}};
      // Parsing with exceptions off turns malformed output into a discarded value, so a broken
      // report fails only its own seed and not the whole batch.
      const nlohmann::json report = nlohmann::json::parse(child.process->Out(), nullptr, false);
      // A lost battle still exits with 0, so a signal, another exit code or unreadable JSON means
      // the battle was not played properly. Such a seed gets an error line and stays out of the
      // averages.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.is_discarded()) {
        failed = true;
        std::string message = child.process->Err();
        // Keeps only the last line of the child's error output, because a warning such as
        // ReadPlan's chapter mismatch may come before the error. "warning\ncannot read x\n"
        // becomes "cannot read x"; output that is empty or only newlines becomes a general
        // message.
        const std::size_t end = message.find_last_not_of("\n");
        message = end == std::string::npos ? "the battle failed" : message.substr(0, end + 1);
        if (const std::size_t cut = message.rfind('\n'); cut != std::string::npos) message = message.substr(cut + 1);
        line["error"] = message;
      } else {
        const std::int64_t crystal = report["crystal"]["CrystalBlood"].get<std::int64_t>();
        line["result"] = report["result"];
        line["logicFrames"] = report["logicFrames"];
        line["CrystalBlood"] = crystal;
        line["KillGoldTotal"] = report["totals"]["KillGoldTotal"];
        line["digest"] = report["digest"];
        played += 1;
        wins += report["result"] == "won" ? 1 : 0;
        crystalSum += static_cast<double>(crystal);
        frameSum += report["logicFrames"].get<double>();
        // The worst result is the lowest CrystalBlood. It is optional because no starting number
        // could stand for "nothing played", which the summary shows as null.
        if (!worst || crystal < *worst) worst = crystal;
      }
      lines[child.seed] = std::move(line);
      // Ends the use of child, a reference into this vector, so the line had to be stored under
      // its seed beforehand.
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      flush();
    }
  }
  const double count = static_cast<double>(played);
  // Rates and means cover only the battles that played: 4 seeds with 1 failure and 2 wins give
  // seeds 4, played 3 and winRate 2/3. With none played they are 0, avoiding a division by zero.
  // The seed count is computed in 64 bits because the full range holds 4294967296 seeds.
  nlohmann::ordered_json summary = {{"summary", true},
                                    {"seeds", static_cast<std::uint64_t>(last) - first + 1},
                                    {"played", played},
                                    {"winRate", played ? wins / count : 0.0},
                                    {"meanCrystalBlood", played ? crystalSum / count : 0.0},
                                    {"worstCrystalBlood", worst ? nlohmann::ordered_json(*worst) : nlohmann::ordered_json(nullptr)},
                                    {"meanLogicFrames", played ? frameSum / count : 0.0},
                                    {"meanGameSeconds", played ? frameSum / count * 0.033 : 0.0}};
  std::cout << summary.dump() << "\n";
  // Thrown only after the lines and the summary are out, so one failed seed makes the exit code 1
  // without losing the other results.
  if (failed) throw CommandError("a battle of the seed range failed (see its line)");
  return kExitOk;
}

// The plan, read once; the chapter comes from --chapter, else from the plan. A plan made for
// another chapter is still played (a designer may try one elsewhere), with a warning.
std::optional<Battle::BattlePlan> ReadPlan(BattleOptions& options) {
  std::optional<Battle::BattlePlan> plan;
  if (!options.plan.empty()) {
    try {
      plan = Battle::ReadBattlePlan(ReadFile(options.plan));
    } catch (const Battle::BattlePlanError& error) {
      throw CommandError(options.plan + ": " + error.what());
    }
  }
  // A plan need not name a chapter, so this can be empty even when a plan was read.
  const std::optional<std::int32_t> planned = plan ? plan->chapter : std::nullopt;
  if (!options.chapter) {
    if (!planned) throw UsageError("--chapter is required (or a --plan that names its \"chapter\")");
    options.chapter = planned;
  } else if (planned && *planned != *options.chapter) {
    std::cerr << "korvel battle: " << options.plan << " is made for chapter " << *planned << "; playing chapter "
              << *options.chapter << "\n";
  }
  return plan;
}

// Takes the options by value because ReadPlan writes the chapter into them. That call comes first,
// as both paths below dereference the chapter.
int RunBattle(BattleOptions options) {
  std::optional<Battle::BattlePlan> plan = ReadPlan(options);
  if (!options.seeds.empty()) {
    // These three outputs describe a single battle and are not passed on to the children, so the
    // combination is refused rather than ignored.
    if (!options.savePlan.empty() || !options.report.empty() || !options.replay.empty()) {
      throw UsageError("--seeds prints its lines; it takes neither --report, --save-plan nor --replay");
    }
    return RunSeeds(options);
  }
  Battle::BattleRunOptions run = options.run;
  run.events = options.events == "all";
  // The trace is recorded only for the replay page, which is its one use here.
  run.trace = !options.replay.empty();
  if (plan) run.plan = std::move(*plan);
  // Needed before the battle is built. The batch path returns earlier, since its battles run in
  // children that install the system themselves.
  InstallSystem();
  nlohmann::ordered_json report;
  {
    // The battle lives only in this block: the report, trace and played plan are taken from it
    // before it is destroyed, and the report is printed afterwards.
    Battle::BattleRun battle(options.content, *options.chapter, run);
    battle.Run();
    report = battle.Report();
    if (!options.replay.empty()) {
      std::ofstream page(options.replay, std::ios::binary);
      page << Battle::ReplayPage(report, battle.Trace());
      // Closing before the test brings out errors that appear only when buffered bytes are
      // written; a failed open is caught by the same test.
      page.close();
      if (!page) throw CommandError("cannot write " + options.replay);
    }
    if (!options.savePlan.empty()) {
      const Battle::BattlePlan played = battle.PlayedPlan();
      std::ofstream out(options.savePlan, std::ios::binary);
      out << Battle::BattlePlanJson(played).dump(1) << "\n";
      out.close();
      if (!out) throw CommandError("cannot write " + options.savePlan);
    }
  }
  const std::string text = report.dump(2) + "\n";
  if (options.report.empty()) {
    std::cout << text;
    return kExitOk;
  }
  std::ofstream out(options.report, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw CommandError("cannot write " + options.report);
  return kExitOk;
}

CommandRegistration registration{
    "battle", "Play a chapter headlessly and print a JSON report of the battle",
    [](CLI::App& app) -> CommandAction {
      // The CLI app keeps references to these fields and fills them after this setup function has
      // returned. The action shares ownership, so the options live until it runs.
      auto options = std::make_shared<BattleOptions>();
      app.add_option("--content", options->content, "Content root (packages and asset catalog)")
          ->capture_default_str();
      // Not marked as required, because a plan may supply the chapter; ReadPlan reports the case
      // where neither does.
      app.add_option("--chapter", options->chapter, "CheckpointDefine id (default: the plan's \"chapter\")");
      app.add_option("--seed", options->run.seed, "Seed of the battle's random draws")->capture_default_str();
      app.add_option("--max-seconds", options->run.maxSeconds,
                     "Game seconds after which an undecided battle stops")
          ->capture_default_str()
          ->check(CLI::PositiveNumber);
      app.add_option("--fps", options->run.fps,
                     "Rendered frames per game second (the result is the same at any rate)")
          ->capture_default_str()
          ->check(CLI::Range(1, 1000));
      app.add_option("--plan", options->plan, "The player's inputs: a JSON plan of actions by logic frame")
          ->check(CLI::ExistingFile);
      app.add_flag("--auto", options->run.autoPlay, "Let the built-in player buy, place and upgrade towers");
      app.add_option("--gold", options->run.gold, "The player's starting gold (default: the plan's, else 100)")
          ->check(CLI::NonNegativeNumber);
      app.add_option("--save-plan", options->savePlan,
                     "Write the inputs the battle was played with (the plan's and the automatic player's) as a plan");
      app.add_option("--seeds", options->seeds, "Play one battle per seed of A..B and print a line for each")
          ->type_name("A..B");
      app.add_option("--jobs", options->jobs, "Battles of --seeds played at once, each in its own process")
          ->capture_default_str()
          ->check(CLI::Range(1, 256));
      app.add_option("--replay", options->replay,
                     "Write a self-contained HTML page that replays the battle frame by frame");
      app.add_option("--report", options->report, "Write the report to this file instead of standard output");
      // RunBattle compares only with "all", so this check is what keeps a misspelt value from
      // silently meaning "none".
      app.add_option("--events", options->events, "List the events (all) or leave them out (none)")
          ->capture_default_str()
          ->check(CLI::IsMember({"all", "none"}));
      return [options] { return RunBattle(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
