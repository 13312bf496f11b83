// How a bullet flies (BulletDefine.AttackType). Any other value makes a bullet that never
// moves and is removed only when it leaves the field.
#pragma once

#include <cstdint>

namespace Battle {

enum class EnumFlyType : std::int32_t {
  // Straight to the next wall, reflecting off walls; hits enemies along the way.
  Line = 1,
  // An arc to a point at the target, exploding on landing.
  Parabola = 2,
  // A beam from the tower to one enemy, dealing damage at intervals.
  LineFollow = 3,
};

}  // namespace Battle
