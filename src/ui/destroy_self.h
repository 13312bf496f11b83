// DestroySelf: destroys its own scene object `ttl` seconds (scaled time) after it is
// created; with the default 0, as soon as the delayed call comes due (the next frame).
// Main thread only.
#pragma once

#include "engine/component.h"

namespace Korvel {

class DestroySelf : public Engine::Component {
 public:
  float ttl = 0;

  // Destroys the scene object at the end of the frame.
  void Release();

 protected:
  void Awake() override;
};

}  // namespace Korvel
