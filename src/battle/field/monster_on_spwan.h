// One pending spawn of the current wave: which monster, after how many seconds of the wave,
// carrying which item (0 = none), on which route. Filled by the wave spawner.
#pragma once

#include <cstdint>

namespace Battle {

struct MonsterOnSpwan {
  std::int32_t MonsterId = 0;
  float Delay = 0;
  std::int32_t itemId = 0;
  std::int32_t PathID = 0;
};

}  // namespace Battle
