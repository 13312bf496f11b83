// The towers and bullets under "Battle": their enumerations, every field in order and their
// operations.
#include <stdexcept>

#include "battle/field/map_controller.h"
#include "battle/field/table_text.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enum_fly_type.h"
#include "battle/units/enum_tower_attack_type.h"
#include "battle/units/tower_ai.h"
#include "lua/bind/class.h"
#include "table/config.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::Enum;
using Korvel::LuaBind::Of;

// Scripts reach these members by the strings given here, so renaming a C++ member leaves scripts
// untouched, while changing a string breaks the scripts that use it. Spellings such as
// DestorySymbol, EnemyDamge and BulletCreatTime are therefore part of the script interface and
// must stay as they are. A member added to either class stays invisible to scripts until a line
// for it joins the chain.
void BindUnits(lua_State* L) {
  // Each value is taken from the C++ constant rather than written as a number, so reordering the
  // enumeration cannot make the two sides disagree. A new enumerator has no name in scripts until
  // it is added here. The three names are also those of the TowerAI attack methods bound below.
  Enum<EnumTowerAttackType>(L, "Battle.EnumTowerAttackType")
      .Value("NormalAttack", EnumTowerAttackType::NormalAttack)
      .Value("RotateAttack", EnumTowerAttackType::RotateAttack)
      .Value("MagicAttack", EnumTowerAttackType::MagicAttack);
  // The names pair with the BulletAI methods LineMoving, ParabolaMoving and LineFollowMoving, and
  // a bullet carries its choice in FlyType. A new form of flight needs its name here as well as
  // its own movement method below.
  Enum<EnumFlyType>(L, "Battle.EnumFlyType")
      .Value("Line", EnumFlyType::Line)
      .Value("Parabola", EnumFlyType::Parabola)
      .Value("LineFollow", EnumFlyType::LineFollow);
  // Plain members go through Field, while the containers go through Map (BuffIDDic) and List (the
  // enemy, bullet and buff lists), so a member that changes between a single value and a container
  // must change its call too. RotateRound is overloaded, and a bare member pointer would be
  // ambiguous: Of<void()> picks the form without arguments, and a lambda supplies the other.
  // ClearList and ListClear are registered as Static, so they are called on the class and not on a
  // tower.
  Class<TowerAI>(L, "Battle.TowerAI")
      .Constructor<>()
      .Field("_ActionManager", &TowerAI::_ActionManager)
      .Field("PosXY", &TowerAI::PosXY)
      .Field("Pos", &TowerAI::Pos)
      .Field("TowerObj", &TowerAI::TowerObj)
      .Field("BulletPoint", &TowerAI::BulletPoint)
      .Field("mask", &TowerAI::mask)
      .Field("Id", &TowerAI::Id)
      .Field("TowerId", &TowerAI::TowerId)
      .Field("TowerLv", &TowerAI::TowerLv)
      .Field("UpdateTime", &TowerAI::UpdateTime)
      .Field("AttackTime", &TowerAI::AttackTime)
      .Field("IsShoot", &TowerAI::IsShoot)
      .Field("RotateTran", &TowerAI::RotateTran)
      .Field("AttackPoint", &TowerAI::AttackPoint)
      .Field("CenterPoint", &TowerAI::CenterPoint)
      .Field("TowerAnimation", &TowerAI::TowerAnimation)
      .Field("Target", &TowerAI::Target)
      .Field("AttackType", &TowerAI::AttackType)
      .Field("TowerType", &TowerAI::TowerType)
      .Field("selectSymbol", &TowerAI::selectSymbol)
      .Map("BuffIDDic", &TowerAI::BuffIDDic)
      .List("EnemyListInRange", &TowerAI::EnemyListInRange)
      .List("EnemyListUnderAttack", &TowerAI::EnemyListUnderAttack)
      .List("LineFollowBulletList", &TowerAI::LineFollowBulletList)
      .Field("Rate", &TowerAI::Rate)
      .Field("CritPercent", &TowerAI::CritPercent)
      .Field("CritNum", &TowerAI::CritNum)
      .List("TowerBuff", &TowerAI::TowerBuff)
      .Field("Damage", &TowerAI::Damage)
      .Field("RotateSpeed", &TowerAI::RotateSpeed)
      .Field("Cd", &TowerAI::Cd)
      .Field("Range", &TowerAI::Range)
      .Field("ExplosionRangeAdd", &TowerAI::ExplosionRangeAdd)
      .Field("BulletCount", &TowerAI::BulletCount)
      .Field("DoubleBulletPercent", &TowerAI::DoubleBulletPercent)
      .Field("ReflectCount", &TowerAI::ReflectCount)
      .Field("AddRange", &TowerAI::AddRange)
      .Field("PassBullet", &TowerAI::PassBullet)
      .Field("BulletCreatTime", &TowerAI::BulletCreatTime)
      .Field("BulletId", &TowerAI::BulletId)
      .Field("CanRotate", &TowerAI::CanRotate)
      .Field("TowerDizzyBuffCD", &TowerAI::TowerDizzyBuffCD)
      .Field("DizzyBuffDown", &TowerAI::DizzyBuffDown)
      .Field("RangeObj", &TowerAI::RangeObj)
      .Method("InitTowerInfo", &TowerAI::InitTowerInfo)
      .Method("UpdateFrameLogic", &TowerAI::UpdateFrameLogic)
      .Method("CheckBuff", &TowerAI::CheckBuff)
      .Method("SelectEnemy", &TowerAI::SelectEnemy)
      .Method("SelectAttackEnemy", &TowerAI::SelectAttackEnemy)
      .Method("RemoveOutRangeTarget", &TowerAI::RemoveOutRangeTarget)
      .Method("RotateRound", Of<void()>(&TowerAI::RotateRound),
              [](TowerAI&, Engine::Vector3 position, Engine::Vector3 center, Engine::Vector3 axis, float angle) {
                // This overload is static and works only on the values passed in, so the tower the
                // script calls it on is ignored. The lambda takes a TowerAI just to share the
                // method name with the form without arguments; the script's argument list tells
                // the two apart.
                return TowerAI::RotateRound(position, center, axis, angle);
              })
      .Method("NormalAttack", &TowerAI::NormalAttack)
      .Method("RotateAttack", &TowerAI::RotateAttack)
      .Method("MagicAttack", &TowerAI::MagicAttack)
      .Method("AttackEnemy", &TowerAI::AttackEnemy)
      .Method("CreateBullet", &TowerAI::CreateBullet)
      .Method("Shoot", &TowerAI::Shoot)
      // Scripts have no bridge to the tables: the bullet row is named by its id.
      .Method("AddBulletAi",
              [](TowerAI& tower, const Engine::Ref<Engine::SceneObject>& bullet, Engine::Vector3 dir,
                 std::int32_t bulletId, bool hasslow, bool hasburn, std::int32_t num,
                 const std::shared_ptr<EnemyAI>& pointEnemy, std::int32_t passcount) {
                // The row is resolved before the tower is called, so a failed lookup cannot leave
                // a bullet half set up. A reference cannot stand for a missing row, which is why
                // the lookup goes through RequireRow, along with the table name and the id that
                // was asked for.
                const table::BulletDefine& define =
                    RequireRow(BattleTables().GetBulletById(bulletId), "BulletDefine", bulletId);
                // Apart from the id, which the row replaces, the arguments go on unchanged and in
                // the script's order. Keep that order when editing: hasslow and hasburn are both
                // bool, and num and passcount are both 32-bit integers, so a swapped pair would
                // still compile.
                return tower.AddBulletAi(bullet, dir, define, hasslow, hasburn, num, pointEnemy, passcount);
              })
      .Method("CheckHitTarget", &TowerAI::CheckHitTarget)
      .Method("PlayStandAnim", &TowerAI::PlayStandAnim)
      .Method("PlayAttackAnim", &TowerAI::PlayAttackAnim)
      .Method("ShowRange", &TowerAI::ShowRange)
      .Method("HideRange", &TowerAI::HideRange)
      .Method("ResetDizzyBuffTime", &TowerAI::ResetDizzyBuffTime)
      // A tower is no scene component: the routine runs on the map controller, as the
      // battle's other routines do, and the script gets its handle.
      .Method("WaitAttack",
              [](TowerAI&) {
                // The controller is looked up on each call and not captured when the class is
                // bound, because the binding is made once per Lua state while the loaded map can
                // come and go.
                MapController* map = MapController::Instance.Get();
                // Without a controller there is nothing to run the routine on, so the call fails
                // here, before WaitAttack has created a routine.
                if (map == nullptr) throw std::logic_error("WaitAttack needs a loaded MapController");
                // WaitAttack is static and receives nothing from the tower, so the routine does
                // not depend on the tower the script called it on.
                return map->StartRoutine(TowerAI::WaitAttack());
              })
      .Static("ClearList", &TowerAI::ClearList)
      .Static("ListClear", &TowerAI::ListClear)
      .Method("Release", &TowerAI::Release)
      .Method("FixedUpdate", &TowerAI::FixedUpdate);
  // TowerAi is a weak link and cannot be bound as a plain field. Reading it locks the link and
  // gives the script a shared pointer, which is empty once the tower is gone, so scripts must
  // check it before use. Writing it stores only the weak link: a bullet never keeps its tower
  // alive, and assigning an empty pointer clears the link.
  Class<BulletAI>(L, "Battle.BulletAI")
      .Base<BattleUnit>()
      .Constructor<>()
      .Property(
          "TowerAi", [](const BulletAI& bullet) { return bullet.TowerAi.lock(); },
          [](BulletAI& bullet, const std::shared_ptr<TowerAI>& tower) { bullet.TowerAi = tower; })
      .Field("ReflectCount", &BulletAI::ReflectCount)
      .Field("PassBulletBuffCount", &BulletAI::PassBulletBuffCount)
      .Field("CritNum", &BulletAI::CritNum)
      .Field("LineBulletChangeCount", &BulletAI::LineBulletChangeCount)
      .Field("PassBulletHitCount", &BulletAI::PassBulletHitCount)
      .Field("CurrentDir", &BulletAI::CurrentDir)
      .Field("ReflectDir", &BulletAI::ReflectDir)
      .Field("StartPoint", &BulletAI::StartPoint)
      .Field("EndPoint", &BulletAI::EndPoint)
      .Field("MiddlePos", &BulletAI::MiddlePos)
      .Field("MoveSpeed", &BulletAI::MoveSpeed)
      .Field("CheckRange", &BulletAI::CheckRange)
      .Field("ExplosionAddRange", &BulletAI::ExplosionAddRange)
      .Field("ExplosionRange", &BulletAI::ExplosionRange)
      .Field("DamageValue", &BulletAI::DamageValue)
      .Field("DoubleBulletPercent", &BulletAI::DoubleBulletPercent)
      .Field("OriginDamageValue", &BulletAI::OriginDamageValue)
      .Field("CritPercent", &BulletAI::CritPercent)
      .Field("PassBullet", &BulletAI::PassBullet)
      .Field("StartMove", &BulletAI::StartMove)
      .Field("mask", &BulletAI::mask)
      .List("targetList", &BulletAI::targetList)
      .Field("FlyType", &BulletAI::FlyType)
      .Field("Line", &BulletAI::Line)
      .Field("PointBulletTarget", &BulletAI::PointBulletTarget)
      .Field("ReachTarget", &BulletAI::ReachTarget)
      .Field("HasSlow", &BulletAI::HasSlow)
      .Field("HasBurn", &BulletAI::HasBurn)
      .Field("StartDamage", &BulletAI::StartDamage)
      .Field("DestorySymbol", &BulletAI::DestorySymbol)
      .Field("DamageSharp", &BulletAI::DamageSharp)
      .Field("TotalTime", &BulletAI::TotalTime)
      .Field("BulletFlyStartTime", &BulletAI::BulletFlyStartTime)
      .Field("_ActionManager", &BulletAI::_ActionManager)
      .Field("tempIntNum", &BulletAI::tempIntNum)
      .Method("Init", &BulletAI::Init)
      .Method("UpdateFrameLogic", &BulletAI::UpdateFrameLogic)
      .Method("Moving", &BulletAI::Moving)
      .Method("LineMoving", &BulletAI::LineMoving)
      .Method("ParabolaMoving", &BulletAI::ParabolaMoving)
      .Method("LineFollowMoving", &BulletAI::LineFollowMoving)
      .Method("RayCheckBeforeMove", &BulletAI::RayCheckBeforeMove)
      .Method("RayCheckInMove", &BulletAI::RayCheckInMove)
      .Method("OutLineDestory", &BulletAI::OutLineDestory)
      .Method("CheckDamage", &BulletAI::CheckDamage)
      .Method("EnemyDamge", &BulletAI::EnemyDamge)
      .Method("CastDamage", &BulletAI::CastDamage)
      .Method("CheckAddBuff", &BulletAI::CheckAddBuff)
      .Method("ChangeLineWith", &BulletAI::ChangeLineWith)
      .Method("HideLine", &BulletAI::HideLine)
      .Method("DestoryBullet", &BulletAI::DestoryBullet)
      .Method("StopLaszerHitTarget", &BulletAI::StopLaszerHitTarget);
}

}  // namespace Battle
