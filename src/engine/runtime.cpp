/*
 * Paces and counts frames around the one global world. Run and RunFor call the parameterless Step,
 * which settles the frame's length by fixed time or by the wall clock, then hands it to
 * Step(float) to run the frame and raise FrameEnded. Both loops test for a quit request only
 * between frames, so a frame that has begun is completed.
 */
#include "engine/runtime.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/web_request.h"
#include "engine/world.h"

namespace Engine {
namespace {

Runtime* current = nullptr;
int targetFrameRate = 0;

double WallSeconds() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

Runtime::Runtime(RuntimeOptions options) : options_(options) {
  if (current) throw std::logic_error("only one Runtime can exist at a time");
  // The negated comparison also rejects NaN. Both checks come before any change, so a throwing
  // constructor leaves the existing world as it was.
  if (!(options_.frameDeltaTime > 0)) throw std::invalid_argument("the frame time must be above 0");
  current = this;
  targetFrameRate = 0;
  detail::Lifecycle::ResetWorld();
  Platform::ClearQuitRequest();
  WorldReset.Invoke();
}

Runtime::~Runtime() {
  detail::Lifecycle::ResetWorld();
  current = nullptr;
}

Runtime* Runtime::Current() { return current; }

void Runtime::SetTargetFrameRate(int framesPerSecond) {
  if (framesPerSecond < 0) throw std::invalid_argument("the target frame rate cannot be below 0");
  targetFrameRate = framesPerSecond;
}

int Runtime::TargetFrameRate() { return targetFrameRate; }

void Runtime::Step() {
  if (!options_.realTime) {
    Step(options_.frameDeltaTime);
    return;
  }
  const double frameTime = targetFrameRate > 0 ? 1.0 / targetFrameRate : options_.frameDeltaTime;
  double now = WallSeconds();
  // The first real-time frame pretends that the last one was a frame time ago: the target then
  // falls at about now, so it barely sleeps and reports about one frame time.
  if (lastFrameWallTime_ < 0) {
    lastFrameWallTime_ = now - frameTime;
  }
  const double target = lastFrameWallTime_ + frameTime;
  if (now < target) {
    WebRequest::SleepWhileTransferring(target - now);
    now = WallSeconds();
  }
  const double elapsed = now - lastFrameWallTime_;
  // The next frame is measured from the actual wake-up, so lateness is not made up. At 0.02 s per
  // frame, a frame arriving after 0.05 s steps by 0.05, and the next target is 0.02 s later.
  lastFrameWallTime_ = now;
  Step(static_cast<float>(elapsed));
}

void Runtime::Step(float deltaTime) {
  detail::Lifecycle::RunFrame(deltaTime);
  FrameEnded.Invoke();
}

std::int64_t Runtime::Run(std::int64_t maxFrames) {
  std::int64_t frames = 0;
  while (!Platform::QuitRequested() && (maxFrames <= 0 || frames < maxFrames)) {
    Step();
    ++frames;
  }
  if (Platform::QuitRequested()) Quit();
  return frames;
}

std::int64_t Runtime::RunFor(double seconds) {
  const auto& clock = detail::GetWorld().clock;
  const double end = clock.unscaledTime + seconds;
  std::int64_t frames = 0;
  // The 1e-9 slack keeps rounding in the summed frame times from adding an extra frame.
  while (!Platform::QuitRequested() && clock.unscaledTime + 1e-9 < end) {
    Step();
    ++frames;
  }
  if (Platform::QuitRequested()) Quit();
  return frames;
}

void Runtime::Quit() {
  if (quitDone_) return;
  // Set before the hooks run, so an OnApplicationQuit that calls Quit returns at once instead of
  // recursing.
  quitDone_ = true;
  detail::Lifecycle::CallQuit();
  if (Preferences::Dirty()) Preferences::Save();
}

}  // namespace Engine
