// The towers and bullets under "Battle", with the members the battle field gives them.
#include "battle/units/bullet_ai.h"
#include "battle/units/tower_ai.h"
#include "lua/bind/class.h"

namespace Battle {

using Korvel::LuaBind::Class;

void BindUnits(lua_State* L) {
  Class<TowerAI>(L, "Battle.TowerAI")
      .Field("TowerObj", &TowerAI::TowerObj)
      .Field("RangeObj", &TowerAI::RangeObj)
      .Field("Pos", &TowerAI::Pos)
      .Field("PosXY", &TowerAI::PosXY)
      .Map("BuffIDDic", &TowerAI::BuffIDDic)
      .Method("UpdateFrameLogic", &TowerAI::UpdateFrameLogic);
  Class<BulletAI>(L, "Battle.BulletAI")
      .Base<BattleUnit>()
      .Property(
          "TowerAi", [](const BulletAI& bullet) { return bullet.TowerAi.lock(); },
          [](BulletAI& bullet, const std::shared_ptr<TowerAI>& tower) { bullet.TowerAi = tower; })
      .Method("UpdateFrameLogic", &BulletAI::UpdateFrameLogic);
}

}  // namespace Battle
