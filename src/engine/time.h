// Time: the frame clock the Runtime advances. Scaled time runs at TimeScale; unscaled (real)
// time does not. In headless runs both advance by the fixed frame time, so real-time waits
// are reproducible too; in real-time runs unscaled time follows the wall clock. Inside
// FixedUpdate, DeltaTime is the fixed step. Main thread only.
#pragma once

#include <cstdint>

namespace Engine {

class Time {
 public:
  // Seconds of the current frame (scaled), or the fixed step inside a fixed step.
  static float DeltaTime();
  static float UnscaledDeltaTime();
  // Seconds since the run began.
  static float ScaledTime();
  static float UnscaledTime();
  static double ScaledTimeAsDouble();
  static double UnscaledTimeAsDouble();
  // Scaled time at the start of the current fixed step.
  static float FixedTime();

  // 1 runs at normal speed, 0 freezes scaled time. Throws std::invalid_argument below 0.
  static float TimeScale();
  static void SetTimeScale(float scale);

  // The fixed step length in scaled seconds; default 0.02. Throws std::invalid_argument for
  // values not above 0.
  static float FixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  // A frame longer than this (unscaled) is counted as this long; default 1/3 s.
  static float MaximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);

  // Frames begun since the run began; 0 before the first.
  static std::int64_t FrameCount();
  static bool InFixedStep();
};

}  // namespace Engine
