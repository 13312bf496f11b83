// The battle's logic clock: accumulates unpaused game time and runs one logic frame of its
// controller for each multiple of FrameLen strictly below the accumulated time, then hands
// the controller the render interpolation factor. Times are absolute seconds since Init, as
// float sums, and never reduced. Allocates nothing per call. Main thread only.
#pragma once

#include <memory>

namespace Battle {

class BattleController;

class FrameController {
 public:
  // Seconds of unpaused game time since Init.
  float AccumilatedTime = 0;
  // When the next logic frame is due.
  float NextGameTime = 0;
  float FrameLen = 0;
  // The controller whose logic frames run; the controller owns this clock.
  std::weak_ptr<BattleController> CallUnit;
  // The last render interpolation factor, in (0, 1] after a call that ran.
  float Interpolation = 0;

  FrameController() { Init(); }

  // Zeroes the three times and the factor and takes FrameLen from BattleData::FixFrameLen.
  void Init();
  // One rendered frame: adds the engine's scaled frame time, unless the controller is paused.
  void UpdateLogic();
  // The same with a given frame duration.
  void UpdateLogic(float frameSeconds);
  void SetCallUnit(const std::shared_ptr<BattleController>& unit) { CallUnit = unit; }
};

}  // namespace Battle
