// HideSelf: deactivates its own scene object `ttl` seconds (scaled time) after each time it
// is enabled, for banners and toasts that show for a moment. Main thread only.
#pragma once

#include "engine/component.h"

namespace Korvel {

class HideSelf : public Engine::Component {
 public:
  float ttl = 2;

  // Deactivates the scene object.
  void Hide();

 protected:
  // A hide still pending from an earlier enabling is dropped, so each showing lasts `ttl`.
  void OnEnable() override;
};

}  // namespace Korvel
