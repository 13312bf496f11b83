/*
 * Blends colours channel by channel, clamping t first so that 1.5 acts as 1 instead of
 * overshooting, and formats colours as text.
 */
#include "engine/color.h"

#include <algorithm>

#include "base/text.h"

namespace Engine {

Color Color::Lerp(Color from, Color to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
          from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

std::string ToText(Color value) {
  std::string text = "RGBA(";
  text += Korvel::Join(", ", value.r, value.g, value.b, value.a);
  text += ")";
  return text;
}

}  // namespace Engine
