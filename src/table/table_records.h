// Every record type of the table file, and the list of table records in table-number order.
#pragma once

#include <tuple>

#include "table/records/brush_define.h"
#include "table/records/buff_define.h"
#include "table/records/bullet_define.h"
#include "table/records/bullet_effect_define.h"
#include "table/records/bullet_param.h"
#include "table/records/checkpoint_define.h"
#include "table/records/common_define.h"
#include "table/records/effect_define.h"
#include "table/records/enemy_group_define.h"
#include "table/records/item_define.h"
#include "table/records/map_define.h"
#include "table/records/monster_define.h"
#include "table/records/pass_reward_define.h"
#include "table/records/shop_define.h"
#include "table/records/tower_define.h"
#include "table/records/tower_quality_define.h"

namespace table {

// The record type of table number N is std::tuple_element_t<N, TableRecordTypes>.
using TableRecordTypes =
    std::tuple<BrushDefine, BuffDefine, BulletDefine, BulletEffectDefine, CommonDefine,
               EffectDefine, MonsterDefine, EnemyGroupDefine, TowerDefine, MapDefine,
               CheckpointDefine, ItemDefine, ShopDefine, TowerQualityDefine, PassRewardDefine>;

// Also serves as the "not a table record" result of TableNumberOf, since valid numbers end one
// below it.
inline constexpr std::size_t kTableCount = std::tuple_size_v<TableRecordTypes>;

// Finds a record's table number at compile time by trying each tuple entry from N upward. For
// BulletDefine, entries 0 and 1 differ and entry 2 matches, giving 2. The match is exact, so a
// const-qualified record type is not found.
template <typename Record, std::size_t N = 0>
constexpr std::size_t TableNumberOf() {
  // The end test must come first: naming the tuple element at kTableCount would not compile.
  if constexpr (N == kTableCount) {
    return kTableCount;
  } else if constexpr (std::is_same_v<Record, std::tuple_element_t<N, TableRecordTypes>>) {
    return N;
  } else {
    return TableNumberOf<Record, N + 1>();
  }
}

// BulletParam fails this: it is a record type but has no entry in the tuple.
template <typename T>
concept TableRecord = TableNumberOf<T>() < kTableCount;

}  // namespace table
