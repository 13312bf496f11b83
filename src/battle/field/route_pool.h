// Which enemy group a chapter sends down a route in a wave: the route takes its groups from
// the chapter's PoolA when its EnemyPoolId is 1, PoolB when 2, PoolC otherwise, one entry per
// wave. Shared by the battle's reward shares and its wave timetables, which must agree.
#pragma once

#include <cstdint>

#include "battle/field/route_info.h"
#include "table/records/checkpoint_define.h"

namespace Battle {

// The EnemyGroupDefine id of wave `wave` (counted from 1) on `route`: entry wave - 1 of its
// pool. A pool without that entry throws BattleDataError naming the chapter row and the pool.
std::int32_t WaveGroupId(const table::CheckpointDefine& chapter, const RouteInfo& route,
                         std::int32_t wave);

}  // namespace Battle
