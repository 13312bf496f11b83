// The tints of an enemy (EnemyEffectCtrl); the value is also the priority, higher wins.
#pragma once

#include <cstdint>

enum class MonsterEffectType : std::int32_t {
  None = 0,
  SpeedDown = 1,
  Burn = 10,
  Hit = 20,
};
