// The state of one battle under "Battle": the controller, its logic clock, the unit base,
// the process-wide unit lists and the per-frame driver.
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_unit.h"
#include "battle/field/battle_update.h"
#include "battle/field/button_status.h"
#include "battle/field/enum_resource_type.h"
#include "battle/field/frame_controller.h"
#include "battle/field/group_info.h"
#include "battle/field/hexagon.h"
#include "battle/field/monster_on_spwan.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "lua/bind/component_class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::ComponentClass;
using Korvel::LuaBind::ComponentTarget;
using Korvel::LuaBind::Enum;
using Korvel::LuaBind::NotNil;
using Korvel::LuaBind::Of;

// Registers the battle's enums, records, controller and static data with Lua under names that
// begin with "Battle.", so scripts can read state, assign callbacks and call the same methods the
// C++ side calls. Plain classes are bound through the Lua state, while the BattleUpdate component
// is declared against the target itself. ButtonStatus and MonsterOnSpwan are registered ahead of
// BattleController, whose fields hold them. The quoted names are separate from the C++
// identifiers, so renaming a member leaves scripts working only while its string stays the same.
void DeclareBattleController(ComponentTarget target) {
  // A target may come without a Lua state. The whole block is then passed over and only the
  // component declaration after it runs.
  if (lua_State* L = target.L()) {
    // The value none has a special role: TapAt ignores taps in any other state, and SetTower
    // returns to it after a successful drop unless the game is paused.
    Enum<ButtonStatus>(L, "Battle.ButtonStatus")
        .Value("none", ButtonStatus::none)
        .Value("startdrag", ButtonStatus::startdrag)
        .Value("drag", ButtonStatus::drag)
        .Value("enddrag", ButtonStatus::enddrag);
    // Only a default constructor is registered, so through this binding a script can create the
    // object but reach no members.
    Class<EnumController>(L, "Battle.EnumController").Constructor<>();
    // Positions come in pairs: LogicPosition is set for each new enemy, while LastPosition follows
    // it at creation only when DoNotMove is false. No constructor is registered here, unlike for
    // GroupInfo and MonsterOnSpwan.
    Class<BattleUnit>(L, "Battle.BattleUnit")
        .Field("UnitObj", &BattleUnit::UnitObj)
        .Field("LastPosition", &BattleUnit::LastPosition)
        .Field("LogicPosition", &BattleUnit::LogicPosition)
        .Field("DoNotMove", &BattleUnit::DoNotMove)
        .Method("RecordLastPos", &BattleUnit::RecordLastPos)
        .Method("UpdateRenderPosition", &BattleUnit::UpdateRenderPosition);
    // Each name is tied to the C++ enumerator and not to a literal number, so the numeric values
    // are stated only where the enum is defined.
    Enum<EnumResourceType>(L, "Battle.EnumResourceType")
        .Value("Crystal", EnumResourceType::Crystal)
        .Value("Gold", EnumResourceType::Gold)
        .Value("Blood", EnumResourceType::Blood)
        .Value("Box", EnumResourceType::Box)
        .Value("Tower", EnumResourceType::Tower)
        .Value("Meterial", EnumResourceType::Meterial);
    // One troop entry of an enemy group. SpawnGroup expands it into Count spawns, RepeatTime
    // apart, starting at Delay: Count 3, Delay 2 and RepeatTime 1.5 give spawns at 2, 3.5 and 5.
    Class<GroupInfo>(L, "Battle.GroupInfo")
        .Value()
        .Constructor<>()
        .Field("MonsterId", &GroupInfo::MonsterId)
        .Field("Count", &GroupInfo::Count)
        .Field("Delay", &GroupInfo::Delay)
        .Field("RepeatTime", &GroupInfo::RepeatTime);
    // One line of a wave's timetable, which SpawnGroup builds and RepeatCheck consumes. Delay is
    // compared with WaveTime, so it counts from the start of the wave; itemId stays 0 unless the
    // wave's item draw picks this entry.
    Class<MonsterOnSpwan>(L, "Battle.MonsterOnSpwan")
        .Value()
        .Constructor<>()
        .Field("MonsterId", &MonsterOnSpwan::MonsterId)
        .Field("Delay", &MonsterOnSpwan::Delay)
        .Field("itemId", &MonsterOnSpwan::itemId)
        .Field("PathID", &MonsterOnSpwan::PathID);
    // CallUnit is held weakly, so its getter locks it and yields an empty pointer once the unit is
    // gone. SetCallUnit serves both as the property's setter and as a method, so both ways of
    // assigning run the same code. UpdateLogic is overloaded, and Of<> names the exact signature
    // of each version.
    Class<FrameController>(L, "Battle.FrameController")
        .Field("AccumilatedTime", &FrameController::AccumilatedTime)
        .Field("NextGameTime", &FrameController::NextGameTime)
        .Field("FrameLen", &FrameController::FrameLen)
        .Field("Interpolation", &FrameController::Interpolation)
        .Property("CallUnit", [](const FrameController& f) { return f.CallUnit.lock(); }, &FrameController::SetCallUnit)
        .Method("Init", &FrameController::Init)
        .Method("UpdateLogic", Of<void()>(&FrameController::UpdateLogic),
                Of<void(float)>(&FrameController::UpdateLogic))
        .Method("SetCallUnit", &FrameController::SetCallUnit);
    // Slots hold callbacks that the battle raises. CrystalDestory and PassGame are emptied before
    // they are raised, so a script that wants them for another battle must assign them again;
    // SelectTower, NextWave and LevelUp stay assigned. KillByTower and KillByCrystal are exposed
    // only in the form that takes a monster id, which passes a null enemy to the journal.
    // LogicFrameCount and FirstError are read-only to scripts.
    Class<BattleController>(L, "Battle.BattleController")
        .Field("_FrameController", &BattleController::_FrameController)
        .Field("Mask", &BattleController::Mask)
        .Field("CurrentButtonStatus", &BattleController::CurrentButtonStatus)
        .Field("CurrentSelectTid", &BattleController::CurrentSelectTid)
        .Slot("CrystalDestory", &BattleController::CrystalDestory)
        .Slot("PassGame", &BattleController::PassGame)
        .Slot("LevelUp", &BattleController::LevelUp)
        .Slot("NextWave", &BattleController::NextWave)
        .Slot("CritNum", &BattleController::CritNum)
        .Slot("KillNeutralTower", &BattleController::KillNeutralTower)
        .Slot("SelectTower", &BattleController::SelectTower)
        .Slot("DestoryTower", &BattleController::DestoryTower)
        .Slot("GetRewardItem", &BattleController::GetRewardItem)
        .Map("GetItems", &BattleController::GetItems)
        .Field("PauseGame", &BattleController::PauseGame)
        .Field("CurrentSelectHexagon", &BattleController::CurrentSelectHexagon)
        .Field("CurrentDeletHexagon", &BattleController::CurrentDeletHexagon)
        .Field("KillExpTotal", &BattleController::KillExpTotal)
        .Field("KillGoldTotal", &BattleController::KillGoldTotal)
        .Field("KillCrystalTotal", &BattleController::KillCrystalTotal)
        .Field("CrystalBlood", &BattleController::CrystalBlood)
        .Field("CurrentCrystalLevel", &BattleController::CurrentCrystalLevel)
        .Field("CurrentCrystalLvPercent", &BattleController::CurrentCrystalLvPercent)
        .Field("CurrentWave", &BattleController::CurrentWave)
        .Field("ChapterId", &BattleController::ChapterId)
        .Field("WaveKillCount", &BattleController::WaveKillCount)
        .Field("WaveSpawnCount", &BattleController::WaveSpawnCount)
        .Field("WaveTotalCount", &BattleController::WaveTotalCount)
        .Field("WaveTime", &BattleController::WaveTime)
        .List("OneWaveSpawn", &BattleController::OneWaveSpawn)
        .Field("Trans_Crit", &BattleController::Trans_Crit)
        .Field("PointEnemyAi", &BattleController::PointEnemyAi)
        .Field("CrystalLevel", &BattleController::CrystalLevel)
        .Field("IsMaxLevel", &BattleController::IsMaxLevel)
        .Field("GoldEach", &BattleController::GoldEach)
        .Field("ExpEach", &BattleController::ExpEach)
        .Field("CrystalEach", &BattleController::CrystalEach)
        .Field("MaxCrystalLevel", &BattleController::MaxCrystalLevel)
        .Field("StartSpawn", &BattleController::StartSpawn)
        .Field("IsWorking", &BattleController::IsWorking)
        .Field("enemyNum", &BattleController::enemyNum)
        .ReadOnly("LogicFrameCount", &BattleController::LogicFrameCount)
        .ReadOnly("FirstError", &BattleController::FirstError)
        .Method("InitBattleInfo", &BattleController::InitBattleInfo)
        .Method("Pause", &BattleController::Pause)
        .Method("Resume", &BattleController::Resume)
        .Method("ChangeStatus", &BattleController::ChangeStatus)
        .Method("FrameUpdateLogic", &BattleController::FrameUpdateLogic)
        .Method("RecordLasPos", &BattleController::RecordLasPos)
        .Method("UpdateRenderPosition", &BattleController::UpdateRenderPosition)
        .Method("SpawnEnemy", &BattleController::SpawnEnemy)
        .Method("SpawnGroup", &BattleController::SpawnGroup)
        .Method("RepeatCheck", &BattleController::RepeatCheck)
        .Method("Spawn", &BattleController::Spawn)
        .Method("LoadEnemy", &BattleController::LoadEnemy)
        .Method("CheckWave", &BattleController::CheckWave)
        .Method("KillByTower", Of<void(std::int32_t)>(&BattleController::KillByTower))
        .Method("KillByCrystal", Of<void(std::int32_t)>(&BattleController::KillByCrystal))
        .Method("KillNeutralTowerBy", &BattleController::KillNeutralTowerBy)
        .Method("GetCrystalLV", &BattleController::GetCrystalLV)
        .Method("PlayGiveUp", &BattleController::PlayGiveUp)
        .Method("DragTower", &BattleController::DragTower)
        .Method("SetTower", &BattleController::SetTower)
        .Method("CheckTowerSelect", &BattleController::CheckTowerSelect)
        .Method("ShowUICrit", &BattleController::ShowUICrit)
        .Method("World2UIPosition", &BattleController::World2UIPosition);
    // These are static members, shared by whatever battle is running, so a script's change to a
    // list or to FixFrameLen is not tied to one controller. RepeatCheck adds FixFrameLen to
    // WaveTime on each call, so changing it changes how soon spawns fall due.
    Class<BattleData>(L, "Battle.BattleData")
        .StaticField("GameLogicFrame", &BattleData::GameLogicFrame)
        .StaticList("List_Tower", &BattleData::List_Tower, NotNil)
        .StaticList("List_Bullet", &BattleData::List_Bullet, NotNil)
        .StaticList("List_Enemy", &BattleData::List_Enemy, NotNil)
        .StaticField("FixFrameLen", &BattleData::FixFrameLen)
        .StaticField("_ActionMainManager", &BattleData::_ActionMainManager, NotNil)
        .Static("Release", &BattleData::Release)
        .Static("SeedRandom", &BattleData::SeedRandom);
  }
  // Instance is registered with a getter only and reads the current static value on each access,
  // so it follows a replaced component. The component is declared outside the Lua check because it
  // takes the target and not the state.
  ComponentClass<BattleUpdate>(target, "Battle.BattleUpdate")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return BattleUpdate::Instance; })
      .Field("_BattleController", &BattleUpdate::_BattleController, NotNil)
      .Authored("Mask", &BattleUpdate::Mask)
      .Method("CheckTowerSelect", &BattleUpdate::CheckTowerSelect);
}

}  // namespace Battle
