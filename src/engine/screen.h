// Screen: the size of the screen in pixels and its pixel density. Headless runs have no
// screen, so these are settings: 1920 × 1080 at 96 dpi unless KORVEL_SCREEN ("1280x720" or
// "1280x720@160") or a call sets them. Overlay canvases cover the screen, and screen points
// run from (0, 0) at the bottom-left to (width, height). Main thread only.
#pragma once

#include "base/event.h"

namespace Engine {

class Screen {
 public:
  static int Width();
  static int Height();
  static float Dpi();

  // Throws std::invalid_argument for a size below 1 pixel.
  static void SetResolution(int width, int height);
  // Throws std::invalid_argument for a density not above 0.
  static void SetDpi(float dpi);
  // Back to KORVEL_SCREEN or the default.
  static void Reset();

  // Raised after the size changes.
  static inline Korvel::Event<> SizeChanged;
};

}  // namespace Engine
