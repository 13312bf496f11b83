// One timed buff on an enemy (a slow, a stun or a burn): which tower instance applied it,
// that tower's kind and level, the buff's kind, the seconds left, the seconds to the next
// burn tick, and the monster's table speed to restore. Plain shared object. Main thread only.
#pragma once

#include <cstdint>

namespace Battle {

struct BuffInfo {
  // TowerAI.Id of the tower that applied it.
  std::int32_t Id = 0;
  // That tower's TowerDefine.Id and level.
  std::int32_t TowerId = 0;
  std::int32_t TowerLv = 0;
  // An EnumBuffType value.
  std::int32_t BuffId = 0;
  // Seconds left.
  float Time = 0;
  // Seconds to the next burn tick; 0 when created.
  float DamageTime = 0;
  // MonsterDefine.MoveSpeed of the enemy; 0 for neutral objects.
  float OriginSpeed = 0;
};

}  // namespace Battle
