/*
 * Looks up a wave's enemy group in the pool its route draws from, keeping no state.
 */
#include "battle/field/route_pool.h"

#include <cstddef>
#include <vector>

#include "battle/field/table_text.h"

namespace Battle {

std::int32_t WaveGroupId(const table::CheckpointDefine& chapter, const RouteInfo& route,
                         std::int32_t wave) {
  const bool poolA = route.EnemyPoolId == 1;
  const bool poolB = route.EnemyPoolId == 2;
  const std::vector<std::int32_t>& pool = poolA ? chapter.PoolA : poolB ? chapter.PoolB : chapter.PoolC;
  const std::size_t index = static_cast<std::size_t>(wave - 1);
  // Three entries serve waves 1 to 3; wave 4 gives index 3 and fails. The row's name is built only
  // on this failing path.
  if (wave < 1 || index >= pool.size()) {
    const char* name = poolA ? "PoolA" : poolB ? "PoolB" : "PoolC";
    RequireAt(pool, index, RowField("CheckpointDefine", chapter.Id, name));
  }
  return pool[index];
}

}  // namespace Battle
