// Kinds of ground. The loader compares brush types by number: 3 is water (a blocked cell),
// 4 a box (a neutral tower).
#pragma once

#include <cstdint>

namespace Battle {

enum class EnumGroundType : std::int32_t { Ground = 0, DoorIn = 1, DoorOut = 2, Water = 3, Box = 4 };

}  // namespace Battle
