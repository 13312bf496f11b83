// BattleSession: one chapter's battle on the frames of the running world, as the game's scripts
// play it — it loads the battle scene and the chapter's map, loads the models before the
// battle, calls InitBattleInfo, fills every event slot, starts the first wave with SpawnEnemy,
// and after each rendered frame checks whether the battle is decided and its last effects
// have settled (or its game time ran out). It records what happened (battle_report.h).
//
// It moves on at the end of every frame of the world's Runtime (Runtime::FrameEnded), so the
// same stages and checks run whether a tool steps the frames itself (BattleRun) or the game's
// frame loop does; a battle is a pure function of its content, its seed and the player's
// inputs either way. The content root must be open (OpenContentRoot, or the game's own).
//
// It plays the scripts' part in two places: a wave whose timetable is empty is ended through
// the wave check (CheckWave(true)), and a won battle is paused, so the logic stops where its
// result was decided. A fault met while it moves on (a scene or map that does not load, a
// battle data error) ends the session; Fault() keeps it. Main thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/addressable_manager.h"
#include "base/event.h"
#include "battle/sim/battle_plan.h"
#include "battle/sim/battle_report.h"
#include "engine/asset_handle.h"
#include "engine/asset_loader.h"
#include "engine/ref.h"
#include "engine/scene_manager.h"

class ActionManager;

namespace Battle {

class BattleController;
class BattlePlayer;
class MapController;

struct BattleRunOptions {
  std::uint32_t seed = 0;
  // Rendered frames per second of game time (of the frames BattleRun steps).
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

class BattleSession : public std::enable_shared_from_this<BattleSession> {
 public:
  enum class Stage { LoadingScene, SceneStarting, LoadingMap, MapStarting, Preloading, Playing, Settling, Finished, Failed };

  // Requests the battle scene (Single unloads the other scenes, Additive keeps the game's) and
  // seeds the engine's generator and the battle's streams. Throws std::invalid_argument for
  // options out of range (fps below 1, maxSeconds not above 0).
  static std::shared_ptr<BattleSession> Open(std::int32_t chapter, BattleRunOptions options,
                                             Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single);
  ~BattleSession();
  BattleSession(const BattleSession&) = delete;
  BattleSession& operator=(const BattleSession&) = delete;

  Stage CurrentStage() const { return stage_; }
  // Whether the battle has begun (its first wave started).
  bool Started() const { return stage_ == Stage::Playing || stage_ == Stage::Settling || stage_ == Stage::Finished; }
  bool Finished() const { return stage_ == Stage::Finished; }
  // The fault that ended the session (BattleStageError, BattleDataError, BattleRunError), or
  // null; its text as FaultText() ("" for none).
  std::exception_ptr Fault() const { return fault_; }
  std::string FaultText() const;
  // "won", "lost", "gaveUp" or "unfinished".
  const std::string& Result() const;
  // The report as it stands (complete once finished), with its digest. Throws std::logic_error
  // before the battle has begun.
  nlohmann::ordered_json Report() const;
  // The report a replay of PlayedPlan() gives, as a server that checks the battle computes it:
  // the same, with the player's mode "plan". Throws as Report does.
  nlohmann::ordered_json ReplayReport() const;
  // The chapter's number of waves (0 for a chapter the tables lack).
  std::int32_t WaveCount() const;
  // The player, or null when the battle has neither a plan nor the automatic player.
  const BattlePlayer* Player() const { return player_.get(); }
  // What was played, as a plan that replays it: the plan's actions and the automatic player's
  // in frame order, with the chapter, the result and the starting gold.
  BattlePlan PlayedPlan() const;
  // With options.trace: one entry per logic frame (units at their logic positions and the
  // counters), the map's cells and routes; null otherwise (and before the battle has begun).
  nlohmann::ordered_json Trace() const;
  // Frames rendered since the battle began.
  std::int64_t RenderedFrames() const { return renderedFrames_; }

  // Null before the battle scene has started.
  const std::shared_ptr<BattleController>& Controller() const { return battle_; }
  MapController* Map() const;

  // Unloads the battle scene (an additively loaded one; a single-mode scene stays for its
  // world) and stops moving on.
  void Close();

  // Moves on once; the end of every frame calls it. Throws the fault that ends the session.
  void Advance();

 private:
  struct Record;

  BattleSession(std::int32_t chapter, BattleRunOptions options, Engine::LoadSceneMode mode);
  bool AdvanceStage();
  nlohmann::ordered_json Report(const char* mode) const;
  void Begin();
  void Preload();
  void Watch();
  void Play();
  void StartTrace();
  bool Settled() const;
  // Counts a frame spent waiting in a set-up stage; throws BattleStageError naming `what` past
  // the set-up's frame limit.
  void CountWait(const char* what);
  void Unsubscribe();
  // Ends the battle's towers and bullets (once), so its units let go of each other.
  void Retire();

  BattleRunOptions options_;
  std::int32_t chapter_;
  Engine::LoadSceneMode mode_;
  Stage stage_ = Stage::LoadingScene;
  std::exception_ptr fault_;
  Engine::AssetHandle<Engine::SceneInstance> scene_;
  Engine::Ref<MapController> map_;
  std::shared_ptr<BattleController> battle_;
  std::shared_ptr<Record> record_;
  std::shared_ptr<ActionManager> scriptActions_;
  std::shared_ptr<BattlePlayer> player_;
  std::vector<AddressableManager::TemplateHandle> preloaded_;
  bool completionChanged_ = false;
  bool retired_ = false;
  int waitFrames_ = 0;
  std::int64_t renderedFrames_ = 0;
  std::int64_t settleFrames_ = 0;
  Korvel::Event<>::SubscriptionId frameHook_ = 0;
};

}  // namespace Battle
