// Development overlays that outline, in red, the UI graphics that are pointer targets
// (RaycastTargetDetector) and the text labels that size their text to fit
// (TextBestFitDetector). They draw only in an engine's editor view; this engine has none,
// so in a running game they do nothing. Main thread only.
#pragma once

#include <array>

#include "engine/component.h"
#include "engine/vector.h"

namespace Korvel::Editor {

class RaycastTargetDetector : public Engine::Component {
 public:
  // The four world corners of the graphic being outlined; a buffer reused between outlines.
  static inline std::array<Engine::Vector3, 4> corners{};
};

class TextBestFitDetector : public Engine::Component {
 public:
  static inline std::array<Engine::Vector3, 4> corners{};
};

}  // namespace Korvel::Editor
