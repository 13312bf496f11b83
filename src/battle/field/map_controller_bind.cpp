// The battle map under "Battle" (RouteInfo, in the root namespace, is a global).
#include "battle/field/battle_controller.h"
#include "battle/field/enum_ground_type.h"
#include "battle/field/map_controller.h"
#include "battle/field/route_info.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "lua/bind/component_class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::ComponentClass;
using Korvel::LuaBind::ComponentTarget;
using Korvel::LuaBind::Enum;
using Korvel::LuaBind::NotNil;

// Exposes the map to Lua in two steps. The enum and RouteInfo need a lua_State and are declared
// directly on it, while the controller is declared through the target itself, so it is also
// declared when target.L() gives null.
void DeclareMap(ComponentTarget target) {
  if (lua_State* L = target.L()) {
    // The numbers come from the C++ enumerators, so the two sides cannot drift apart. A new ground
    // type needs its own Value line here before scripts can use it by name.
    Enum<EnumGroundType>(L, "Battle.EnumGroundType")
        .Value("Ground", EnumGroundType::Ground)
        .Value("DoorIn", EnumGroundType::DoorIn)
        .Value("DoorOut", EnumGroundType::DoorOut)
        .Value("Water", EnumGroundType::Water)
        .Value("Box", EnumGroundType::Box);
    // Registered without the Battle prefix because the struct lies outside the namespace. A route
    // built by a script starts with zeros and an empty Path, so the script has to fill it in: an
    // EnemyPoolId left at 0 makes WaveGroupId read PoolC, as would any value other than 1 or 2.
    Class<RouteInfo>(L, "RouteInfo")
        .Constructor<>()
        .Field("PathId", &RouteInfo::PathId)
        .Field("EnemyPoolId", &RouteInfo::EnemyPoolId)
        .Field("PathDir", &RouteInfo::PathDir)
        .List("Path", &RouteInfo::Path);
  }
  // Each string is the name a script uses, and the expression after it is the C++ member behind
  // it. Renaming a member therefore needs only the pointer changed here, while changing a string,
  // odd spellings such as DestoryShowTower included, breaks the scripts that use it. The static
  // properties are lambdas, so Instance is read when a script asks for it and not fixed at
  // declaration. PathInfoList is the one list declared with NotNil.
  ComponentClass<MapController>(target, "Battle.MapController")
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
      .Authored("_HexManager", &MapController::_HexManager)
      .List("PathInfoList", &MapController::PathInfoList, NotNil)
      .Field("MapX", &MapController::MapX)
      .Field("MapY", &MapController::MapY)
      .Field("TotalLoadCount", &MapController::TotalLoadCount)
      .Authored("MapPoint", &MapController::MapPoint)
      .Authored("TowerPoint", &MapController::TowerPoint)
      .Authored("EnemyPoint", &MapController::EnemyPoint)
      .Authored("BulletPoint", &MapController::BulletPoint)
      .Field("StartHex", &MapController::StartHex)
      .Field("EndHex", &MapController::EndHex)
      .Field("MapId", &MapController::MapId)
      .Field("Obj_Show", &MapController::Obj_Show)
      .Field("Obj_Range", &MapController::Obj_Range)
      .Field("Obj_Crystal", &MapController::Obj_Crystal)
      .Authored("CameraInfo", &MapController::CameraInfo)
      .Authored("Obj_Up", &MapController::Obj_Up)
      .Authored("Obj_Down", &MapController::Obj_Down)
      .Authored("Obj_Left", &MapController::Obj_Left)
      .Authored("Obj_Right", &MapController::Obj_Right)
      .Authored("Obj_Tri_Up", &MapController::Obj_Tri_Up)
      .Authored("Obj_Tri_Down", &MapController::Obj_Tri_Down)
      .Authored("Obj_Tri_Left", &MapController::Obj_Tri_Left)
      .Authored("Obj_Tri_Right", &MapController::Obj_Tri_Right)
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
      .Method("CheckTowerCanSet", &MapController::CheckTowerCanSet)
      .Map("LoadingTowerDic", &MapController::LoadingTowerDic)
      .Method("ShowTower", &MapController::ShowTower)
      .Method("LoadTower", &MapController::LoadTower)
      .Method("HideShowTower", &MapController::HideShowTower)
      .Method("DestoryShowTower", &MapController::DestoryShowTower)
      .Method("RemoveTower", &MapController::RemoveTower)
      .Method("ChekBuffTowerLink", &MapController::ChekBuffTowerLink)
      .Method("DropRes", &MapController::DropRes)
      // The routines start on the map controller, as it runs them.
      .Method("Moving",
              [](MapController& map, const Engine::Ref<Engine::SceneObject>& obj, Engine::Vector3 pos) {
                // Calling Moving only yields a Routine, which has to be handed to StartRoutine to
                // run on the map. The lambda returns nothing, so a script gets no routine to wait
                // on, and the coin goes on moving for seconds after the call.
                map.StartRoutine(map.Moving(obj, pos));
              })
      .Method("MovingUI",
              [](MapController& map, const Engine::Ref<Engine::SceneObject>& obj, Engine::Vector3 pos) {
                // Here pos is a point in the world, as for Moving; the routine itself turns it
                // into a UI position. An object without a RectTransform is disposed of instead of
                // shown.
                map.StartRoutine(map.MovingUI(obj, pos));
              })
      .Method("GetNum", &MapController::GetNum)
      .Method("DestoryNeutralTower", &MapController::DestoryNeutralTower)
      .Method("WaitAddCrystalKillRes",
              [](MapController& map, std::int32_t monsterId) {
                // The kill reaches KillByCrystal three seconds after the script's call, and not at
                // all if there is no battle controller by then.
                map.StartRoutine(map.WaitAddCrystalKillRes(monsterId));
              })
      .Method("WaitAddTowerKillRes", &MapController::WaitAddTowerKillRes)
      .Method("TowerKillRes", [](MapController& map, std::int32_t monsterId) {
        // Has the same effect as WaitAddTowerKillRes above, which is bound directly because it
        // returns void and starts this routine itself. A script should call one of the two for a
        // kill, since each call leads to its own KillByTower.
        map.StartRoutine(map.TowerKillRes(monsterId));
      });
}

}  // namespace Battle
