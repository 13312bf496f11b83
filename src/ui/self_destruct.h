// SelfDestruct: disposes of its scene object `lifetime` seconds (scaled time) after its first
// frame. An instance made by the asset loader is handed back to it (which destroys it and
// releases its template); any other object is destroyed. The battle uses lifetime 0 for
// short-lived objects. Root namespace. Main thread only.
#pragma once

#include "engine/component.h"

class SelfDestruct : public Engine::Component {
 public:
  float lifetime = 2;

  void Release();

 protected:
  void Start() override;
};
