// How a tower attacks (TowerDefine.AttackType).
#pragma once

#include <cstdint>

namespace Battle {

enum class EnumTowerAttackType : std::int32_t {
  // Fires when a target is held and its attack timer has run out; never turns.
  NormalAttack = 0,
  // Turns its rotating part towards the target and fires once aimed and ready.
  RotateAttack = 1,
  // Keeps one beam on each of up to BulletCount enemies.
  MagicAttack = 2,
};

}  // namespace Battle
