// Where each table lives: for table number N, its list in Config, its name (the list's
// name), its key field and its lookup's message. Config, the file writer and the JSON build
// and dump all walk this one list.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "table/config.h"

namespace table {

template <std::size_t Number>
struct TableInfo;

#define KORVEL_TABLE_INFO(number, list, key, lookup)                                  \
  template <>                                                                        \
  struct TableInfo<number> {                                                         \
    using Record = std::tuple_element_t<number, TableRecordTypes>;                    \
    static constexpr std::string_view Name = #list;                                  \
    static constexpr auto List = &Config::list;                                      \
    static constexpr bool Indexed = true;                                            \
    static constexpr auto Key = &Record::key;                                        \
    static constexpr std::string_view KeyName = #key;                                \
    static constexpr std::string_view LookupMessage = lookup;                        \
  }

KORVEL_TABLE_INFO(0, Brush, id, "GetBrushByid failed, id: {0}");
KORVEL_TABLE_INFO(1, Buff, Id, "GetBuffById failed, Id: {0}");
KORVEL_TABLE_INFO(2, Bullet, Id, "GetBulletById failed, Id: {0}");
KORVEL_TABLE_INFO(3, BulletEffect, Id, "GetBulletEffectById failed, Id: {0}");
KORVEL_TABLE_INFO(5, Effect, Id, "GetEffectById failed, Id: {0}");
KORVEL_TABLE_INFO(6, Monster, Id, "GetMonsterById failed, Id: {0}");
KORVEL_TABLE_INFO(7, EnemyGroup, Id, "GetEnemyGroupById failed, Id: {0}");
KORVEL_TABLE_INFO(8, Tower, Id, "GetTowerById failed, Id: {0}");
KORVEL_TABLE_INFO(9, Map, Id, "GetMapById failed, Id: {0}");
KORVEL_TABLE_INFO(10, Checkpoint, Id, "GetCheckpointById failed, Id: {0}");
KORVEL_TABLE_INFO(11, Item, Type, "GetItemByType failed, Type: {0}");
KORVEL_TABLE_INFO(12, Shop, id, "GetShopByid failed, id: {0}");
KORVEL_TABLE_INFO(13, TowerQuality, Id, "GetTowerQualityById failed, Id: {0}");
KORVEL_TABLE_INFO(14, PassReward, id, "GetPassRewardByid failed, id: {0}");

#undef KORVEL_TABLE_INFO

// Common is read through GetCommon and has no index.
template <>
struct TableInfo<4> {
  using Record = CommonDefine;
  static constexpr std::string_view Name = "Common";
  static constexpr auto List = &Config::Common;
  static constexpr bool Indexed = false;
};

// Calls fn(std::integral_constant<std::size_t, N>{}) for every table in table-number order.
template <typename Fn>
constexpr void ForEachTable(Fn&& fn) {
  [&]<std::size_t... N>(std::index_sequence<N...>) {
    (fn(std::integral_constant<std::size_t, N>{}), ...);
  }(std::make_index_sequence<kTableCount>{});
}

}  // namespace table
