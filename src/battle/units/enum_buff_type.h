// The kinds of buff: the keys of a tower's buff counts (TowerAI.BuffIDDic) and the entries of
// TowerDefine.Buff. SlowDown, Dizzy and Burn become timed buffs on the enemies a bullet hits
// (EnemyBuff); BuffTime lengthens them; the others change the tower's own stats.
#pragma once

#include <cstdint>

namespace Battle {

enum class EnumBuffType : std::int32_t {
  Damage = 1,
  AttackSpeed = 2,
  Crit = 3,
  Range = 4,
  DoubleBullet = 5,
  ReflectBullet = 6,
  PassBullet = 7,
  SlowDown = 8,
  Dizzy = 9,
  Burn = 10,
  ExplodeRange = 11,
  BuffTime = 12,
  Blood = 13,
};

}  // namespace Battle
