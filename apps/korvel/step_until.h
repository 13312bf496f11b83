// How the commands that run the launch stages drive the frame loop: headless frames, stepped
// until the work is done; while a frame's work waits on web transfers, the next frame comes
// when one of them finishes (or 50 ms later, for the timed waits), so waiting on the network
// costs no CPU. Up to a wall-clock limit.
#pragma once

#include <chrono>
#include <functional>

#include "engine/runtime.h"
#include "engine/web_request.h"

namespace korvel_cli {

inline constexpr double kLongestWaitSeconds = 0.05;

// Steps until `done()` holds or `timeoutSeconds` of wall time have passed; returns done().
inline bool StepUntil(Engine::Runtime& runtime, const std::function<bool()>& done, double timeoutSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    runtime.Step();
    Engine::WebRequest::WaitForTransfers(kLongestWaitSeconds);
  }
  return true;
}

}  // namespace korvel_cli
