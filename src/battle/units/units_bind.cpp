// The battle units under "Battle", with the members the battle field gives them.
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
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
      .Method("UpdateFrameLogic", &TowerAI::UpdateFrameLogic);
  Class<EnemyAI>(L, "Battle.EnemyAI")
      .Base<BattleUnit>()
      .Field("EnemyNum", &EnemyAI::EnemyNum)
      .Field("MonsterId", &EnemyAI::MonsterId)
      .Field("Pos", &EnemyAI::Pos)
      .Field("Blood", &EnemyAI::Blood)
      .Field("BloodMax", &EnemyAI::BloodMax)
      .Field("CommonTarget", &EnemyAI::CommonTarget)
      .Field("IsNeutralTower", &EnemyAI::IsNeutralTower)
      .Field("OnceSymbol", &EnemyAI::OnceSymbol)
      .Field("BloodBarObj", &EnemyAI::BloodBarObj)
      .Method("InitNeutralEnemy", &EnemyAI::InitNeutralEnemy)
      .Method("UpdateFrameLogic", &EnemyAI::UpdateFrameLogic);
  Class<BulletAI>(L, "Battle.BulletAI").Base<BattleUnit>().Method("UpdateFrameLogic", &BulletAI::UpdateFrameLogic);
}

}  // namespace Battle
