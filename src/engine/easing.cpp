#include "engine/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {
namespace {

constexpr float kBackOvershoot = 1.70158f;
// InOutBack overshoots further on each half, as the standard curve does.
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;

float BackIn(float t, float overshoot) { return (overshoot + 1) * t * t * t - overshoot * t * t; }

// The In curve of a family; Out and InOut are made from it.
float In(int family, float t) {
  switch (family) {
    case 0: return 1 - std::cos(t * std::numbers::pi_v<float> / 2);  // sine
    case 1: return t * t;
    case 2: return t * t * t;
    case 3: return t * t * t * t;
    case 4: return t * t * t * t * t;
    case 5: return t <= 0 ? 0.0f : std::pow(2.0f, 10 * t - 10);  // exponential
    case 6: return 1 - std::sqrt(std::max(0.0f, 1 - t * t));     // circular
    default: return BackIn(t, kBackOvershoot);
  }
}

}  // namespace

float Evaluate(Ease ease, float t) {
  if (ease == Ease::Linear) return t;
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const int index = static_cast<int>(ease) - 1;
  const int family = index / 3;
  switch (index % 3) {
    case 0: return In(family, t);
    case 1: return 1 - In(family, 1 - t);
    default:
      if (ease == Ease::InOutBack) {
        return t < 0.5f ? BackIn(2 * t, kBackInOutOvershoot) / 2
                        : 1 - BackIn(2 - 2 * t, kBackInOutOvershoot) / 2;
      }
      return t < 0.5f ? In(family, 2 * t) / 2 : 1 - In(family, 2 - 2 * t) / 2;
  }
}

}  // namespace Engine
