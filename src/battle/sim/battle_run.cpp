/*
 * Plays a battle session on an engine runtime it creates itself. The constructor steps frames
 * until the battle has started; Step and Run then go on until the session finishes or faults, and
 * a fault reaches the caller as the original exception, out of the frame it ended.
 */
#include "battle/sim/battle_run.h"

#include "battle/sim/battle_content.h"

namespace Battle {

BattleRun::BattleRun(const std::filesystem::path& content, std::int32_t chapter, BattleRunOptions options) {
  if (options.fps < 1) throw std::invalid_argument("the frame rate must be at least 1");
  Engine::RuntimeOptions frames;
  frames.frameDeltaTime = 1.0f / static_cast<float>(options.fps);
  runtime_ = std::make_unique<Engine::Runtime>(frames);
  OpenContentRoot(content);
  session_ = BattleSession::Open(chapter, options);
  while (!session_->Started()) StepFrame();
}

BattleRun::~BattleRun() {
  // The session goes first, because its destructor still retires towers and bullets and may reach
  // the engine's asset loader.
  session_.reset();
  runtime_.reset();
}

BattleController& BattleRun::Controller() const { return *session_->Controller(); }

MapController& BattleRun::Map() const { return *session_->Map(); }

void BattleRun::StepFrame() {
  runtime_->Step();
  if (const std::exception_ptr fault = session_->Fault()) std::rethrow_exception(fault);
}

bool BattleRun::Step() {
  if (Finished()) return false;
  StepFrame();
  return !Finished();
}

void BattleRun::Run() {
  while (Step()) {
  }
}

}  // namespace Battle
