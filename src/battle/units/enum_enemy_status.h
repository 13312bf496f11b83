// The statuses of an enemy (EnemyAI.CurrentStatus). The status check acts on Stand, Run,
// Death and Attack; Born lasts only through set-up and Running is never assigned.
#pragma once

#include <cstdint>

namespace Battle {

enum class EnumEnemyStatus : std::int32_t {
  Born = 0,
  Stand = 1,
  Run = 2,
  Death = 3,
  Attack = 4,
  Running = 5,
};

}  // namespace Battle
