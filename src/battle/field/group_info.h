// One troop of an enemy group, parsed from an EnemyGroupDefine.Troops entry
// "monster,count,delay,repeat": Count enemies of monster MonsterId, the first Delay seconds
// into the wave, then one every RepeatTime seconds.
#pragma once

#include <cstdint>
#include <string_view>

namespace Battle {

struct GroupInfo {
  std::int32_t MonsterId = 0;
  std::int32_t Count = 0;
  float Delay = 0;
  float RepeatTime = 0;

  // The troop of one entry: two integers, then two decimal numbers. Fewer than four parts, or
  // a part that does not parse, throws BattleDataError naming `field`; further parts are
  // ignored.
  static GroupInfo Parse(std::string_view troop, std::string_view field);
};

}  // namespace Battle
