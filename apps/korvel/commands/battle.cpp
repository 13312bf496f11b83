// korvel battle: plays a chapter headlessly as the game's scripts would, and prints a JSON
// report of what happened, with its digest.
#include <algorithm>
#include <cstdint>
#include <vector>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "battle/sim/battle_player.h"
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
  std::string plan;
  std::string savePlan;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int RunBattle(const BattleOptions& options) {
  Battle::BattleRunOptions run = options.run;
  run.events = options.events == "all";
  if (!options.plan.empty()) {
    try {
      run.plan = Battle::ReadBattlePlan(ReadFile(options.plan));
    } catch (const Battle::BattlePlanError& error) {
      throw CommandError(options.plan + ": " + error.what());
    }
  }
  InstallSystem();
  nlohmann::ordered_json report;
  {
    Battle::BattleRun battle(options.content, options.chapter, run);
    battle.Run();
    report = battle.Report();
    if (!options.savePlan.empty()) {
      Battle::BattlePlan played = battle.Player() ? battle.Player()->Played() : Battle::BattlePlan{};
      if (options.run.plan) {
        // The plan's own actions first, then what the automatic player added.
        std::vector<Battle::BattlePlanAction> all = options.run.plan->actions;
        all.insert(all.end(), played.actions.begin(), played.actions.end());
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
        played.actions = std::move(all);
      }
      played.chapter = options.chapter;
      played.expect = battle.Result();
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
      app.add_option("--plan", options->plan, "The player's inputs: a JSON plan of actions by logic frame")
          ->check(CLI::ExistingFile);
      app.add_flag("--auto", options->run.autoPlay, "Let the built-in player buy, place and upgrade towers");
      app.add_option("--gold", options->run.gold, "The player's starting gold")
          ->capture_default_str()
          ->check(CLI::NonNegativeNumber);
      app.add_option("--save-plan", options->savePlan,
                     "Write the inputs the battle was played with (the plan's and the automatic player's) as a plan");
      app.add_option("--report", options->report, "Write the report to this file instead of standard output");
      app.add_option("--events", options->events, "List the events (all) or leave them out (none)")
          ->capture_default_str()
          ->check(CLI::IsMember({"all", "none"}));
      return [options] { return RunBattle(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
