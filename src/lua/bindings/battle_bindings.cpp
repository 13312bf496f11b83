// The battle field under "Battle" (controller, clock, unit lists, hex grid, map) and its
// timed actions, which live in the root namespace and so appear as globals. The unit classes
// appear here with the members the field gives them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/field/action_main_manager.h"
#include "battle/field/action_manager.h"
#include "battle/field/base_action.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_unit.h"
#include "battle/field/battle_update.h"
#include "battle/field/button_status.h"
#include "battle/field/delay_do.h"
#include "battle/field/enum_ground_type.h"
#include "battle/field/frame_controller.h"
#include "battle/field/hex_manager.h"
#include "battle/field/hexagon.h"
#include "battle/field/map_controller.h"
#include "battle/field/monster_on_spwan.h"
#include "battle/field/route_info.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "lua/bind/class.h"
#include "lua/bindings/bindings.h"

namespace Korvel::LuaBindings {

using namespace Battle;
using LuaBind::Class;
using LuaBind::Enum;

namespace {

// The enumerator strings repeat the C++ spelling exactly, including the lower-case ButtonStatus
// names. Scripts look them up by these strings, so renaming one here breaks the scripts that use
// it even though the C++ still compiles.
void BindEnums(lua_State* L) {
  Enum<EnumGroundType>(L, "Battle.EnumGroundType")
      .Value("Ground", EnumGroundType::Ground)
      .Value("DoorIn", EnumGroundType::DoorIn)
      .Value("DoorOut", EnumGroundType::DoorOut)
      .Value("Water", EnumGroundType::Water)
      .Value("Box", EnumGroundType::Box);
  Enum<ButtonStatus>(L, "Battle.ButtonStatus")
      .Value("none", ButtonStatus::none)
      .Value("startdrag", ButtonStatus::startdrag)
      .Value("drag", ButtonStatus::drag)
      .Value("enddrag", ButtonStatus::enddrag);
  // Only construction is offered: a script can create an EnumController, but no member of it is
  // bound here.
  Class<EnumController>(L, "Battle.EnumController").Constructor<>();
}

void BindActions(lua_State* L) {
  // Several values have two routes. Writing m_bEnable changes the member directly, while writing
  // enable goes through Setenable; the same holds for m_scLabel with label and m_scName with name.
  // m_belongToManager looks like a field but is a property over the same getter and setter that
  // are also bound as methods. SetLabel and Setlabel are separate C++ functions whose names differ
  // only in case, so take care which one a binding names.
  Class<BaseAction>(L, "BaseAction")
      .Constructor<>()
      .Slot("m_actionCallBackFunction", &BaseAction::m_actionCallBackFunction)
      .Field("m_bEnable", &BaseAction::m_bEnable)
      .Field("m_scLabel", &BaseAction::m_scLabel)
      .Field("m_scName", &BaseAction::m_scName)
      .Property("actionCallBackFunction", &BaseAction::actionCallBackFunction, &BaseAction::SetactionCallBackFunction)
      .Property("enable", &BaseAction::enable, &BaseAction::Setenable)
      .Property("label", &BaseAction::label, &BaseAction::Setlabel)
      .Property("name", &BaseAction::name, &BaseAction::Setname)
      .Property("m_belongToManager", &BaseAction::GetBelongToManager, &BaseAction::SetBelongToManager)
      .Method("SetBelongToManager", &BaseAction::SetBelongToManager)
      .Method("GetBelongToManager", &BaseAction::GetBelongToManager)
      .Method("RemoveSelfFromManager", &BaseAction::RemoveSelfFromManager)
      .Method("SetLabel", &BaseAction::SetLabel)
      .Method("UpdateLogic", &BaseAction::UpdateLogic);
  // Names BaseAction as its base, so only what DelayDo adds is listed. Both time values are bound
  // as fields, which means that a script can change them after Init without passing through any
  // method.
  Class<DelayDo>(L, "DelayDo")
      .Base<BaseAction>()
      .Constructor<>()
      .Field("FixPlanTime", &DelayDo::FixPlanTime)
      .Field("FixElapseTime", &DelayDo::FixElapseTime)
      .Method("Init", &DelayDo::Init);
  // m_listAction is a live list, not a copy: m_listAction:Add(x) or Clear() from a script edits
  // the C++ vector itself and does not run AddAction, RemoveAction or StopAllAction. Code in those
  // methods therefore cannot count on seeing each change to the list.
  Class<ActionManager>(L, "ActionManager")
      .Constructor<>()
      .List("m_listAction", &ActionManager::m_listAction)
      .Field("m_bEnable", &ActionManager::m_bEnable)
      .Property("enable", &ActionManager::enable, &ActionManager::Setenable)
      .Method("AddAction", &ActionManager::AddAction)
      .Method("RemoveAction", &ActionManager::RemoveAction)
      .Method("StopAllAction", &ActionManager::StopAllAction)
      .Method("StopAction", &ActionManager::StopAction)
      .Method("StopActionByName", &ActionManager::StopActionByName)
      .Method("UpdateLogic", &ActionManager::UpdateLogic);
  // The same arrangement one level up: the managers are reachable both through the live list and
  // through AddActionManager and RemoveActionManager, and only the methods run the class's own
  // code.
  Class<ActionMainManager>(L, "ActionMainManager")
      .Constructor<>()
      .List("m_listActionMain", &ActionMainManager::m_listActionMain)
      .Method("AddActionManager", &ActionMainManager::AddActionManager)
      .Method("RemoveActionManager", &ActionMainManager::RemoveActionManager)
      .Method("UpdateLogic", &ActionMainManager::UpdateLogic)
      .Method("Release", &ActionMainManager::Release);
}

void BindUnits(lua_State* L) {
  // No constructor is registered, so this binding gives scripts no way to create a unit. The
  // members here are the shared part that EnemyAI and BulletAI take over by naming BattleUnit as
  // their base.
  Class<BattleUnit>(L, "Battle.BattleUnit")
      .Field("UnitObj", &BattleUnit::UnitObj)
      .Field("LastPosition", &BattleUnit::LastPosition)
      .Field("LogicPosition", &BattleUnit::LogicPosition)
      .Field("DoNotMove", &BattleUnit::DoNotMove)
      .Method("RecordLastPos", &BattleUnit::RecordLastPos)
      .Method("UpdateRenderPosition", &BattleUnit::UpdateRenderPosition);
  // Unlike EnemyAI and BulletAI, this class names no base, so LastPosition, LogicPosition and
  // UpdateRenderPosition are not offered on towers by this binding. Pos and PosXY are its own
  // members.
  Class<TowerAI>(L, "Battle.TowerAI")
      .Field("TowerObj", &TowerAI::TowerObj)
      .Field("RangeObj", &TowerAI::RangeObj)
      .Field("Pos", &TowerAI::Pos)
      .Field("PosXY", &TowerAI::PosXY)
      .Method("UpdateFrameLogic", &TowerAI::UpdateFrameLogic);
  // Lists only what an enemy adds to BattleUnit. Blood and BloodMax are plain fields, so a
  // script's write to either is stored as given, with no setter to clamp Blood to BloodMax.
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
  // Adds nothing but its frame step; positions and rendering come from the BattleUnit binding.
  Class<BulletAI>(L, "Battle.BulletAI").Base<BattleUnit>().Method("UpdateFrameLogic", &BulletAI::UpdateFrameLogic);
}

void BindController(lua_State* L) {
  // The one class in these battle bindings marked with Value(). It also has a constructor, so
  // scripts can create an entry and fill in its fields.
  Class<MonsterOnSpwan>(L, "Battle.MonsterOnSpwan")
      .Value()
      .Constructor<>()
      .Field("MonsterId", &MonsterOnSpwan::MonsterId)
      .Field("Delay", &MonsterOnSpwan::Delay)
      .Field("itemId", &MonsterOnSpwan::itemId)
      .Field("PathID", &MonsterOnSpwan::PathID);
  // CallUnit is read through a lambda because the member is a weak reference: lock() yields an
  // empty pointer once the unit is gone, so scripts must test the result before using it. Writing
  // the property and calling SetCallUnit run the same function. UpdateLogic has two overloads, one
  // without arguments and one taking a float, and Of names the signature of each because the bare
  // member address would be ambiguous.
  Class<FrameController>(L, "Battle.FrameController")
      .Field("AccumilatedTime", &FrameController::AccumilatedTime)
      .Field("NextGameTime", &FrameController::NextGameTime)
      .Field("FrameLen", &FrameController::FrameLen)
      .Field("Interpolation", &FrameController::Interpolation)
      .Property("CallUnit", [](const FrameController& f) { return f.CallUnit.lock(); }, &FrameController::SetCallUnit)
      .Method("Init", &FrameController::Init)
      .Method("UpdateLogic", LuaBind::Of<void()>(&FrameController::UpdateLogic),
              LuaBind::Of<void(float)>(&FrameController::UpdateLogic))
      .Method("SetCallUnit", &FrameController::SetCallUnit);
  // GetItems sounds like a method but is bound as a map, so scripts index it instead of calling
  // it, and assigning nil to a key removes that entry. OneWaveSpawn is a live list with Lua's
  // 1-based indices: with 3 entries, reading 4 gives nothing, writing 4 appends and writing 5
  // throws. PauseGame is a plain field beside the Pause and Resume methods, so setting it does not
  // run either of them. Misspelled names such as CrystalDestory and RecordLasPos are the names
  // scripts must use.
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
      .Method("InitBattleInfo", &BattleController::InitBattleInfo)
      .Method("Pause", &BattleController::Pause)
      .Method("Resume", &BattleController::Resume)
      .Method("ChangeStatus", &BattleController::ChangeStatus)
      .Method("FrameUpdateLogic", &BattleController::FrameUpdateLogic)
      .Method("RecordLasPos", &BattleController::RecordLasPos)
      .Method("UpdateRenderPosition", &BattleController::UpdateRenderPosition)
      .Method("RepeatCheck", &BattleController::RepeatCheck)
      .Method("ShowUICrit", &BattleController::ShowUICrit);
  // Everything here is static, so it belongs to the class and is shared by all scripts instead of
  // hanging off a battle instance. The three unit lists are live views with no owner object: each
  // points at a fixed static vector, and a change made by a script is seen at once by C++ code
  // that reads the same vector.
  Class<BattleData>(L, "Battle.BattleData")
      .StaticField("GameLogicFrame", &BattleData::GameLogicFrame)
      .StaticList("List_Tower", &BattleData::List_Tower)
      .StaticList("List_Bullet", &BattleData::List_Bullet)
      .StaticList("List_Enemy", &BattleData::List_Enemy)
      .StaticField("FixFrameLen", &BattleData::FixFrameLen)
      .StaticField("_ActionMainManager", &BattleData::_ActionMainManager)
      .Static("Release", &BattleData::Release);
  // The lambda reads the static Instance when it is called, so scripts follow a later change of
  // instance instead of keeping the value from binding time. A script that stores the result in
  // its own variable does not get that update.
  Class<BattleUpdate>(L, "Battle.BattleUpdate")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return BattleUpdate::Instance; })
      .Field("_BattleController", &BattleUpdate::_BattleController)
      .Field("Mask", &BattleUpdate::Mask)
      .Method("CheckTowerSelect", &BattleUpdate::CheckTowerSelect);
}

void BindMap(lua_State* L) {
  // Most members are bound straight to C++ data or functions; the lambdas are for those that need
  // converting or checking first. PassFlag and SetTowerFlag are open as fields next to the
  // SetCanPass and SetCanSetTower methods, so a direct write skips the method.
  Class<Hexagon>(L, "Battle.Hexagon")
      .Base<Engine::Component>()
      .Field("Father", &Hexagon::Father)
      .Property("Neighbors", [](const Hexagon& h) {
        // Built afresh on each read and returned by value, so editing the result does not change
        // the hexagon. A loop that reads h.Neighbors[i] six times also builds the vector six
        // times; reading it once into a local avoids that.
        std::vector<Hexagon*> neighbors;
        // A null neighbour is pushed like the others, not skipped, so each entry keeps the
        // position it has in the source list.
        for (const auto& n : h.Neighbors) neighbors.push_back(n.Get());
        return neighbors;
      })
      .Field("PassFlag", &Hexagon::PassFlag)
      .Field("SetTowerFlag", &Hexagon::SetTowerFlag)
      .Field("GValue", &Hexagon::GValue)
      .Field("HValue", &Hexagon::HValue)
      .Field("Pos", &Hexagon::Pos)
      .Field("PosX", &Hexagon::PosX)
      .Field("PosY", &Hexagon::PosY)
      .Field("Render", &Hexagon::Render)
      .Field("Obj_NavObs", &Hexagon::Obj_NavObs)
      .Field("IsRender", &Hexagon::IsRender)
      .Method("ShowRender", &Hexagon::ShowRender)
      .Method("GetNeighborList", [](const Hexagon& h) {
        // The same conversion to raw pointers as for Neighbors, but over the result of
        // GetNeighborList(), and reached from scripts by a call instead of a property read.
        std::vector<Hexagon*> neighbors;
        for (const auto& n : h.GetNeighborList()) neighbors.push_back(n.Get());
        return neighbors;
      })
      .Method("SetFatherHexagon", &Hexagon::SetFatherHexagon)
      .Method("GetFatherHexagon", &Hexagon::GetFatherHexagon)
      .Method("SetCanPass", &Hexagon::SetCanPass)
      .Method("CanPass", &Hexagon::CanPass)
      .Method("SetCanSetTower", &Hexagon::SetCanSetTower)
      .Method("CanSetTower", &Hexagon::CanSetTower)
      .Method("SetgValue", &Hexagon::SetgValue)
      .Method("GetgValue", &Hexagon::GetgValue)
      .Method("SethValue", &Hexagon::SethValue)
      .Method("GethValue", &Hexagon::GethValue)
      .Method("ComputeGValue", &Hexagon::ComputeGValue)
      .Method("ComputeHValue", &Hexagon::ComputeHValue)
      .Method("reset", &Hexagon::reset)
      .Method("NeighborAt", [](const Hexagon& h, int slot) -> Hexagon* {
        // Slots count from 0, unlike the 1-based lists: 0 and 5 pass, while -1 and 6 throw before
        // NeighborAt is reached. The message carries the rejected number, so a script that counts
        // 1..6 by mistake sees "neighbour slot 6 is outside 0..5".
        if (slot < 0 || slot > 5) throw std::out_of_range("neighbour slot " + std::to_string(slot) + " is outside 0..5");
        return h.NeighborAt(slot);
      });
  // One container under two names: name2Hex is read as a member and GetAllHex is called as a
  // method, yet both refer to the same map. Removing a key through either is therefore visible
  // through the other and to the C++ code that uses name2Hex.
  Class<HexManager>(L, "Battle.HexManager")
      .Base<Engine::Component>()
      .Map("name2Hex", &HexManager::name2Hex)
      .Method("Init", &HexManager::Init)
      .ViewMethod("GetAllHex", &HexManager::name2Hex)
      .Method("Clear", &HexManager::Clear)
      .Method("GetHexByName", &HexManager::GetHexByName)
      .Method("SearchRoute", &HexManager::SearchRoute)
      .Method("IsRouteCanPass", &HexManager::IsRouteCanPass)
      .Method("GetRouteDis", &HexManager::GetRouteDis);
  // Registered without the Battle prefix, so like the timed actions it appears as a global.
  // Scripts can construct one and fill Path in place through the live list.
  Class<RouteInfo>(L, "RouteInfo")
      .Constructor<>()
      .Field("PathId", &RouteInfo::PathId)
      .Field("EnemyPoolId", &RouteInfo::EnemyPoolId)
      .Field("PathDir", &RouteInfo::PathDir)
      .List("Path", &RouteInfo::Path);
  // NUM_SHARP and SHARP_Y_DISTANCE have getters and no setters, and so does _BattleController,
  // whereas the map sizes, anchor points and objects are plain fields. The lists and dictionaries
  // are bound separately and as live views: adding to AllHexagon does not add to AllHexagonDic,
  // and the same goes for TowerList and TowerDic, so a script that edits one has to update the
  // other itself.
  Class<MapController>(L, "Battle.MapController")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return MapController::Instance; })
      .StaticProperty("NUM_SHARP", [] { return MapController::NUM_SHARP; })
      .StaticProperty("SHARP_Y_DISTANCE", [] { return MapController::SHARP_Y_DISTANCE; })
      .List("BattleMapList", &MapController::BattleMapList)
      .List("OtherMapList", &MapController::OtherMapList)
      .List("TowerList", &MapController::TowerList)
      .Map("TowerDic", &MapController::TowerDic)
      .Map("EnemyTowerDic", &MapController::EnemyTowerDic)
      .List("GroundType", &MapController::GroundType)
      .List("AssetList", &MapController::AssetList)
      .List("AllHexagon", &MapController::AllHexagon)
      .Map("AllHexagonDic", &MapController::AllHexagonDic)
      .Field("_HexManager", &MapController::_HexManager)
      .List("PathInfoList", &MapController::PathInfoList)
      .Field("MapX", &MapController::MapX)
      .Field("MapY", &MapController::MapY)
      .Field("TotalLoadCount", &MapController::TotalLoadCount)
      .Field("MapPoint", &MapController::MapPoint)
      .Field("TowerPoint", &MapController::TowerPoint)
      .Field("EnemyPoint", &MapController::EnemyPoint)
      .Field("BulletPoint", &MapController::BulletPoint)
      .Field("StartHex", &MapController::StartHex)
      .Field("EndHex", &MapController::EndHex)
      .Field("MapId", &MapController::MapId)
      .Field("Obj_Show", &MapController::Obj_Show)
      .Field("Obj_Range", &MapController::Obj_Range)
      .Field("Obj_Crystal", &MapController::Obj_Crystal)
      .Field("CameraInfo", &MapController::CameraInfo)
      .Field("Obj_Up", &MapController::Obj_Up)
      .Field("Obj_Down", &MapController::Obj_Down)
      .Field("Obj_Left", &MapController::Obj_Left)
      .Field("Obj_Right", &MapController::Obj_Right)
      .Field("Obj_Tri_Up", &MapController::Obj_Tri_Up)
      .Field("Obj_Tri_Down", &MapController::Obj_Tri_Down)
      .Field("Obj_Tri_Left", &MapController::Obj_Tri_Left)
      .Field("Obj_Tri_Right", &MapController::Obj_Tri_Right)
      .Field("PointPath", &MapController::PointPath)
      .Property("_BattleController", &MapController::_BattleController)
      .Method("LoadMap", &MapController::LoadMap)
      .Method("LoadGround", &MapController::LoadGround)
      .Method("OnLoadTime", &MapController::OnLoadTime)
      .Method("LoadGroundPrefab", &MapController::LoadGroundPrefab)
      .Method("GroundLoadFinish", &MapController::GroundLoadFinish)
      .Method("RandomSelectHex", &MapController::RandomSelectHex)
      .Method("LoadNeutralTower", &MapController::LoadNeutralTower)
      .Method("LoadOther", &MapController::LoadOther)
      .Method("OnLoadWater", &MapController::OnLoadWater)
      .Method("ReleaseBattleMapAsset", &MapController::ReleaseBattleMapAsset)
      .Method("CheckTowerCanSet", &MapController::CheckTowerCanSet);
}

}  // namespace

// Entry point for all the battle classes, run once for each Lua state that needs them. Within the
// steps a base comes before the classes that name it: BaseAction before DelayDo, BattleUnit before
// EnemyAI and BulletAI. Engine::Component, the base of BattleUpdate, Hexagon, HexManager and
// MapController, is not registered by any of these steps.
void BindBattle(lua_State* L) {
  BindEnums(L);
  BindActions(L);
  BindUnits(L);
  BindController(L);
  BindMap(L);
}

}  // namespace Korvel::LuaBindings
