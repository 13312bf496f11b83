/*
 * Builds the records that suspended routines wait on, stamped with the world's clock and frame
 * phase, and answers a handle's status from its shared routine state.
 */
#include "engine/routine.h"

#include "engine/world.h"

namespace Engine {
namespace detail {

RoutineWait MakeWait(RoutineWait::Kind kind, double seconds, std::function<bool()> condition) {
  World& world = GetWorld();
  RoutineWait wait;
  wait.kind = kind;
  if (kind == RoutineWait::Kind::EndOfFrame) ++world.endOfFrameWaitsMade;
  wait.frame = world.clock.frameCount;
  wait.beganAtEndOfFrame = world.phase == FramePhase::EndOfFrame;
  // Stored as an absolute clock value: a 2 s wait begun at scaled time 10 is due at 12.
  if (kind == RoutineWait::Kind::ScaledSeconds) wait.until = world.clock.scaledTime + seconds;
  if (kind == RoutineWait::Kind::RealSeconds) wait.until = world.clock.unscaledTime + seconds;
  wait.condition = std::move(condition);
  return wait;
}

std::function<bool()> RoutineEnded(std::shared_ptr<RoutineState> state) {
  // The closure shares ownership of the state, which therefore outlives the wait; an empty handle
  // counts as ended, so awaiting one cannot block forever.
  return [state = std::move(state)] { return !state || state->ended; };
}

}  // namespace detail

RoutineStatus RoutineHandle::Status() const {
  if (!state_) return RoutineStatus::Stopped;
  // A routine that has ended while its body still executes reports its stored status, not Running.
  if (state_->running && !state_->ended) return RoutineStatus::Running;
  return state_->status;
}

bool RoutineHandle::IsRunning() const {
  const RoutineStatus status = Status();
  return status == RoutineStatus::Waiting || status == RoutineStatus::Running;
}

void RoutineHandle::Stop() {
  if (state_) state_->End(RoutineStatus::Stopped);
}

}  // namespace Engine
