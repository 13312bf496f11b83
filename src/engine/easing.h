// Easing curves for tweens: how a value moves from its start (0) to its end (1) over a
// tween's time. Each family comes as In (slow start), Out (slow end) and InOut (both); Back
// overshoots. The curves are the standard ones of tweening libraries. Stateless.
#pragma once

#include <cstdint>

namespace Engine {

enum class Ease : std::int32_t {
  Linear = 0,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
};

// The ease of a tween that chooses none, as common tweening libraries have it.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased fraction at `t` (0 to 1): 0 at 0 and 1 at 1 for every curve.
float Evaluate(Ease ease, float t);

}  // namespace Engine
