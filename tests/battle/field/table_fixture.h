// Small table sets for battle tests, built in memory with the table records and installed as
// the process-wide Config.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "table/config.h"

namespace BattleTest {

inline table::MonsterDefine Monster(std::int32_t id, bool boss, std::int32_t gold, std::int32_t exp) {
  table::MonsterDefine monster;
  monster.Id = id;
  monster.IsBoss = boss;
  monster.Gold = gold;
  monster.Exp = exp;
  return monster;
}

inline table::EnemyGroupDefine Group(std::int32_t id, std::vector<std::string> troops) {
  table::EnemyGroupDefine group;
  group.Id = id;
  group.Troops = std::move(troops);
  return group;
}

inline table::BrushDefine Brush(std::int32_t id, std::int32_t type, bool random,
                                std::string model = "", std::int32_t blood = 0) {
  table::BrushDefine brush;
  brush.id = id;
  brush.BrushType = type;
  brush.Random = random;
  brush.Model = std::move(model);
  brush.CaskBlood = blood;
  return brush;
}

// Installs `tables` as Config::Instance for the life of the guard.
struct InstalledTables {
  explicit InstalledTables(std::unique_ptr<table::Config> tables) {
    table::Config::SetInstance(std::move(tables));
  }
  ~InstalledTables() { table::Config::SetInstance(nullptr); }
};

}  // namespace BattleTest
