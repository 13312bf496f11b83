// BattleRun: plays one chapter headlessly the way the game's scripts would, on a world of its
// own: it makes the process's one Engine::Runtime, opens the content root, and steps the
// engine at a fixed rendered frame rate while a BattleSession (battle_session.h) loads the
// chapter, plays it until it is won or lost and its last effects have settled, or until its
// game time runs out, and reports what happened (battle_report.h). With every model loaded
// before the battle (the default), requests complete at once and the report is the same at
// every frame rate, and the same as the game's own session of that chapter and seed.
//
// The program must have registered the component types its content's catalog names (the
// korvel CLI installs the whole system). Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "battle/sim/battle_session.h"
#include "engine/runtime.h"

namespace Battle {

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
  // Whether the run is over: finished, or ended by a fault.
  bool Finished() const { return session_->Finished() || session_->Fault(); }
  // "won", "lost", "gaveUp" or "unfinished".
  const std::string& Result() const { return session_->Result(); }
  // The report as it stands (complete once finished), with its digest.
  nlohmann::ordered_json Report() const { return session_->Report(); }

  BattleController& Controller() const;
  MapController& Map() const;
  Engine::Runtime& Runtime() const { return *runtime_; }
  std::int64_t RenderedFrames() const { return session_->RenderedFrames(); }
  // The player, or null when the run has neither a plan nor the automatic player.
  const BattlePlayer* Player() const { return session_->Player(); }
  // What was played, as a plan that replays it (BattleSession::PlayedPlan).
  BattlePlan PlayedPlan() const { return session_->PlayedPlan(); }
  // With options.trace: one entry per logic frame (units at their logic positions and the
  // counters), the map's cells and routes; null otherwise.
  nlohmann::ordered_json Trace() const { return session_->Trace(); }

 private:
  // Steps once and rethrows the fault that ended the session during the frame.
  void StepFrame();

  std::unique_ptr<Engine::Runtime> runtime_;
  std::shared_ptr<BattleSession> session_;
};

}  // namespace Battle
