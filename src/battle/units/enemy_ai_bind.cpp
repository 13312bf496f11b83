// The enemies under "Battle": their statuses, the path follower and the enemy itself.
#include "battle/units/blood_bar.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/enum_enemy_status.h"
#include "battle/units/monster_move_agent.h"
#include "battle/units/tower_ai.h"
#include "lua/bind/class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::Enum;
using Korvel::LuaBind::Of;

// The quoted names are what scripts see, and they are separate from the C++ identifiers. A member
// can be renamed in C++ without touching scripts as long as its string here stays the same.
void BindEnemies(lua_State* L) {
  // A status added to EnumEnemyStatus needs its own line here before scripts can name it, and a
  // case in EnemyAI::CheckStatus before it does anything.
  Enum<EnumEnemyStatus>(L, "Battle.EnumEnemyStatus")
      .Value("Born", EnumEnemyStatus::Born)
      .Value("Stand", EnumEnemyStatus::Stand)
      .Value("Run", EnumEnemyStatus::Run)
      .Value("Death", EnumEnemyStatus::Death)
      .Value("Attack", EnumEnemyStatus::Attack)
      .Value("Running", EnumEnemyStatus::Running);
  // The enemy owns its agent, so the agent links back weakly. The _EnemyAI property hides that
  // from scripts: reading gives the enemy, or null once it is gone, and writing stores a weak
  // link, so no ownership cycle arises. A script's isStopped = true does not hold a running enemy,
  // because the next CheckRun clears it.
  Class<MonsterMoveAgent>(L, "Battle.MonsterMoveAgent")
      .Constructor<>()
      .Property("ListPath", &MonsterMoveAgent::ListPath)
      .List("ListRealMovePath", &MonsterMoveAgent::ListRealMovePath)
      .Field("MoveIndex", &MonsterMoveAgent::MoveIndex)
      .Field("isStopped", &MonsterMoveAgent::isStopped)
      .Field("speed", &MonsterMoveAgent::speed)
      .Field("ReachTarget", &MonsterMoveAgent::ReachTarget)
      .Property(
          "_EnemyAI", [](const MonsterMoveAgent& agent) { return agent._EnemyAI.lock(); },
          [](MonsterMoveAgent& agent, const std::shared_ptr<EnemyAI>& enemy) { agent._EnemyAI = enemy; })
      .Method("InitPathInfo", &MonsterMoveAgent::InitPathInfo)
      .Method("UpdateFrameLogic", &MonsterMoveAgent::UpdateFrameLogic)
      .Method("MoveTo", &MonsterMoveAgent::MoveTo)
      .Method("StartMove", &MonsterMoveAgent::StartMove);
  // Fields are reached directly, without the work of ChangeHp and ChangeStatus. Blood set to 0
  // leaves the bar as it was, and the unit dies at the end of its next running frame. Death
  // written into CurrentStatus skips the death handling, since UpdateFrameLogic passes over units
  // with that status; ChangeStatus runs it. HasLeftPlay has a getter only, so scripts cannot bring
  // a unit back. LastHitBy reads as null once the tower is gone. Of picks each ChangeHp overload
  // by its signature.
  Class<EnemyAI>(L, "Battle.EnemyAI")
      .Base<BattleUnit>()
      .Constructor<>()
      .Field("_ActionManager", &EnemyAI::_ActionManager)
      .Field("EnemyNum", &EnemyAI::EnemyNum)
      .Field("agent", &EnemyAI::agent)
      .Field("_Animation", &EnemyAI::_Animation)
      .Field("Blood", &EnemyAI::Blood)
      .Field("BloodMax", &EnemyAI::BloodMax)
      .Field("CurrentStatus", &EnemyAI::CurrentStatus)
      .Field("TargetPos", &EnemyAI::TargetPos)
      .Field("Collider", &EnemyAI::Collider)
      .Field("StartCheck", &EnemyAI::StartCheck)
      .Field("MonsterId", &EnemyAI::MonsterId)
      .Field("Pos", &EnemyAI::Pos)
      .Field("BloodBar", &EnemyAI::BloodBar)
      .Field("BuffCtr", &EnemyAI::BuffCtr)
      .Field("CommonTarget", &EnemyAI::CommonTarget)
      .Field("IsNeutralTower", &EnemyAI::IsNeutralTower)
      .Field("AimObj", &EnemyAI::AimObj)
      .Field("OnceSymbol", &EnemyAI::OnceSymbol)
      .Field("ItemID", &EnemyAI::ItemID)
      .Field("EffectCtr", &EnemyAI::EffectCtr)
      .Field("m_audioTimeTemp", &EnemyAI::m_audioTimeTemp)
      .Field("AudioRefreshTime", &EnemyAI::AudioRefreshTime)
      .Field("SpawnWave", &EnemyAI::SpawnWave)
      .Property(
          "LastHitBy", [](const EnemyAI& enemy) { return enemy.LastHitBy.lock(); },
          [](EnemyAI& enemy, const std::shared_ptr<TowerAI>& tower) { enemy.LastHitBy = tower; })
      .Property("HasLeftPlay", &EnemyAI::HasLeftPlay)
      .Method("InitEnemy", &EnemyAI::InitEnemy)
      .Method("InitNeutralEnemy", &EnemyAI::InitNeutralEnemy)
      .Method("UpdateFrameLogic", &EnemyAI::UpdateFrameLogic)
      .Method("CheckStatus", &EnemyAI::CheckStatus)
      .Method("ChangeStatus", &EnemyAI::ChangeStatus)
      .Method("ChangeHp", Of<void(float)>(&EnemyAI::ChangeHp),
              Of<void(float, const std::shared_ptr<TowerAI>&)>(&EnemyAI::ChangeHp))
      .Method("ShowAim", &EnemyAI::ShowAim)
      .Method("HideAim", &EnemyAI::HideAim)
      .Method("AttackCrystal", &EnemyAI::AttackCrystal)
      .Method("WaitForStand", &EnemyAI::WaitForStand)
      .Method("WaitForRun", &EnemyAI::WaitForRun)
      .Method("WaitForDeath", &EnemyAI::WaitForDeath)
      .Method("PlayDeadAudio", &EnemyAI::PlayDeadAudio)
      .Method("UpdateAudio", &EnemyAI::UpdateAudio);
}

}  // namespace Battle
