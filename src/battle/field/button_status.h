// The tower-drag gesture state, set by scripts; taps are evaluated only in `none`.
#pragma once

#include <cstdint>

namespace Battle {

enum class ButtonStatus : std::int32_t { none = 0, startdrag = 1, drag = 2, enddrag = 3 };

// An empty class scripts can reach; it holds nothing.
class EnumController {};

}  // namespace Battle
