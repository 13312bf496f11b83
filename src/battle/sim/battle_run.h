// BattleRun: plays one chapter headlessly the way the game's scripts would — it loads the
// map, calls InitBattleInfo, fills every event slot, starts the first wave with SpawnEnemy —
// and steps the engine at a fixed rendered frame rate until the chapter is won or lost and
// its last effects have settled, or until its game time runs out. It reports what happened
// (battle_report.h). A battle is a pure function of its content, its seed and the player's
// inputs: with every model loaded before the battle (the default), requests complete at once
// and the report is the same at every frame rate.
//
// It plays the scripts' part in two places: a wave whose timetable is empty is ended through
// the wave check (CheckWave(true)), as the scripts must do, and a won battle is paused, so the
// logic stops where its result was decided.
//
// Construction makes the process's one Engine::Runtime; the program must have registered the
// component types its content's catalog names (the korvel CLI installs the whole system).
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/addressable_manager.h"
#include "battle/sim/battle_plan.h"
#include "battle/sim/battle_report.h"
#include "engine/runtime.h"

class ActionManager;

namespace Battle {

class EnemyAI;
struct MonsterOnSpwan;

class BattleController;
class BattlePlayer;
class MapController;

struct BattleRunOptions {
  std::uint32_t seed = 0;
  // Rendered frames per second of game time.
  int fps = 60;
  // Game seconds (in logic frames of 0.033 s) after which an undecided battle stops.
  float maxSeconds = 1800;
  // Whether the report lists the events.
  bool events = true;
  // Loads every monster model, effect, coin and marker before the battle starts, so the
  // requests for them complete at once, inside the logic frame that makes them.
  bool preload = true;
  // The player's inputs, applied each before its logic frame (battle_player.h). Refused
  // actions are reported, never fatal.
  std::optional<BattlePlan> plan;
  // The automatic player (battle_player.h) plays instead of, or after, the plan.
  bool autoPlay = false;
  // The player's starting purse; KillGoldTotal adds to it, towers cost from it. Unset: the
  // plan's gold, else 100.
  std::optional<std::int32_t> gold;
  // Records each logic frame's units and counters for the replay page (Trace()).
  bool trace = false;
};

// A battle data error met while the battle ran (in a logic frame, or in an enemy's set-up).
class BattleRunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BattleRun {
 public:
  // Prepares chapter `chapter` of the content root `content` up to its first wave. Throws
  // BattleStageError (content, scene or map that does not load), BattleDataError (tables) or
  // std::invalid_argument (options: fps below 1, maxSeconds not above 0).
  BattleRun(const std::filesystem::path& content, std::int32_t chapter, BattleRunOptions options);
  ~BattleRun();
  BattleRun(const BattleRun&) = delete;
  BattleRun& operator=(const BattleRun&) = delete;

  // One rendered frame; false once the run is over. Throws BattleRunError when the battle met
  // a data error during the frame.
  bool Step();
  // Steps until the run is over.
  void Run();
  bool Finished() const { return finished_; }
  // "won", "lost", "gaveUp" or "unfinished".
  const std::string& Result() const;
  // The report as it stands (complete once finished), with its digest.
  nlohmann::ordered_json Report() const;

  BattleController& Controller() const { return *battle_; }
  MapController& Map() const { return *map_; }
  // The player, or null when the run has neither a plan nor the automatic player.
  const BattlePlayer* Player() const { return player_.get(); }
  // With options.trace: one entry per logic frame (units at their logic positions and the
  // counters), the map's cells and routes; null otherwise.
  nlohmann::ordered_json Trace() const;
  Engine::Runtime& Runtime() const { return *runtime_; }
  std::int64_t RenderedFrames() const { return renderedFrames_; }

 private:
  // What the run records; the battle's slots and journal reach it through weak owners.
  struct Record;
  // Puts the asset loader's default completion back when the run ends, even half-made.
  struct CompletionReset {
    ~CompletionReset();
  };

  void Preload();
  void Watch();
  void Play();
  void StartTrace();
  bool Settled() const;

  BattleRunOptions options_;
  std::int32_t chapter_;
  CompletionReset completionReset_;
  std::unique_ptr<Engine::Runtime> runtime_;
  MapController* map_ = nullptr;
  std::shared_ptr<BattleController> battle_;
  std::shared_ptr<Record> record_;
  std::shared_ptr<ActionManager> scriptActions_;
  std::shared_ptr<BattlePlayer> player_;
  std::vector<AddressableManager::TemplateHandle> preloaded_;
  bool finished_ = false;
  std::int64_t renderedFrames_ = 0;
  std::int64_t settleFrames_ = 0;
};

}  // namespace Battle
