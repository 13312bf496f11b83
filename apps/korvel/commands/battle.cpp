// korvel battle: plays a chapter headlessly as the game's scripts would, and prints a JSON
// report of what happened, with its digest.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "battle/sim/battle_run.h"
#include "command.h"

namespace korvel_cli {
namespace {

struct BattleOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  std::int32_t chapter = 0;
  Battle::BattleRunOptions run;
  std::string report;
  std::string events = "all";
};

int RunBattle(const BattleOptions& options) {
  Battle::BattleRunOptions run = options.run;
  run.events = options.events == "all";
  InstallSystem();
  nlohmann::ordered_json report;
  {
    Battle::BattleRun battle(options.content, options.chapter, run);
    battle.Run();
    report = battle.Report();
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
      auto options = std::make_shared<BattleOptions>();
      app.add_option("--content", options->content, "Content root (packages and asset catalog)")
          ->capture_default_str();
      app.add_option("--chapter", options->chapter, "CheckpointDefine id")->required();
      app.add_option("--seed", options->run.seed, "Seed of the battle's random draws")->capture_default_str();
      app.add_option("--max-seconds", options->run.maxSeconds,
                     "Game seconds after which an undecided battle stops")
          ->capture_default_str()
          ->check(CLI::PositiveNumber);
      app.add_option("--fps", options->run.fps, "Rendered frames per game second")
          ->capture_default_str()
          ->check(CLI::Range(1, 1000));
      app.add_option("--report", options->report, "Write the report to this file instead of standard output");
      app.add_option("--events", options->events, "List the events (all) or leave them out (none)")
          ->capture_default_str()
          ->check(CLI::IsMember({"all", "none"}));
      return [options] { return RunBattle(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
