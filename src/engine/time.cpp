/*
 * Reads and sets the clock held by the world; no time is kept here, and nothing here advances it.
 * The setters check their argument before storing, so a rejected value leaves the clock as it was.
 */
#include "engine/time.h"

#include <stdexcept>

#include "engine/world.h"

namespace Engine {
namespace {
detail::Clock& ClockState() { return detail::GetWorld().clock; }
}  // namespace

float Time::DeltaTime() {
  const auto& clock = ClockState();
  return clock.inFixedStep ? clock.fixedDeltaTime : clock.deltaTime;
}
float Time::UnscaledDeltaTime() { return ClockState().unscaledDeltaTime; }
// The clock counts in double. A float has 24 significant bits, so beyond 131072 seconds it steps
// by 1/64 s; long runs that need finer differences should use the AsDouble forms.
float Time::ScaledTime() { return static_cast<float>(ClockState().scaledTime); }
float Time::UnscaledTime() { return static_cast<float>(ClockState().unscaledTime); }
double Time::ScaledTimeAsDouble() { return ClockState().scaledTime; }
double Time::UnscaledTimeAsDouble() { return ClockState().unscaledTime; }
float Time::FixedTime() { return static_cast<float>(ClockState().fixedTime); }

float Time::TimeScale() { return ClockState().timeScale; }
void Time::SetTimeScale(float scale) {
  // Written as a negated comparison so that NaN, for which every ordering test is false, is
  // rejected too.
  if (!(scale >= 0)) throw std::invalid_argument("the time scale must not be negative");
  ClockState().timeScale = scale;
}

float Time::FixedDeltaTime() { return ClockState().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  if (!(seconds > 0)) throw std::invalid_argument("the fixed step must be above 0");
  ClockState().fixedDeltaTime = seconds;
}

float Time::MaximumDeltaTime() { return ClockState().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
  if (!(seconds > 0)) throw std::invalid_argument("the maximum frame time must be above 0");
  ClockState().maximumDeltaTime = seconds;
}

std::int64_t Time::FrameCount() { return ClockState().frameCount; }
bool Time::InFixedStep() { return ClockState().inFixedStep; }

}  // namespace Engine
