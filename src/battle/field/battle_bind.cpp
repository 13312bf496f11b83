#include "battle/field/battle_bind.h"

#include "battle/field/battle_update.h"
#include "battle/field/hex_manager.h"
#include "battle/field/hexagon.h"
#include "battle/field/map_controller.h"
#include "engine/component_registry.h"
#include "engine/world_components.h"

namespace Battle {

// Beside the classes they bind.
void BindActions(lua_State* L);           // actions_bind.cpp
void BindBattleController(lua_State* L);  // battle_controller_bind.cpp
void BindUnits(lua_State* L);             // units/units_bind.cpp
void BindHexGrid(lua_State* L);           // hexagon_bind.cpp
void BindMap(lua_State* L);               // map_controller_bind.cpp

void RegisterFieldComponents() {
  Engine::RegisterWorldComponents();
  Engine::ComponentRegistry::Register<BattleUpdate>("Battle.BattleUpdate")
      .Field("Mask", &BattleUpdate::Mask);
  Engine::ComponentRegistry::Register<HexManager>("Battle.HexManager");
  Engine::ComponentRegistry::Register<Hexagon>("Battle.Hexagon")
      .Field("PassFlag", &Hexagon::PassFlag)
      .Field("SetTowerFlag", &Hexagon::SetTowerFlag)
      .Field("IsRender", &Hexagon::IsRender)
      .Field("PosX", &Hexagon::PosX)
      .Field("PosY", &Hexagon::PosY);
  Engine::ComponentRegistry::Register<MapController>("Battle.MapController")
      .Field("_HexManager", &MapController::_HexManager)
      .Field("MapPoint", &MapController::MapPoint)
      .Field("TowerPoint", &MapController::TowerPoint)
      .Field("EnemyPoint", &MapController::EnemyPoint)
      .Field("BulletPoint", &MapController::BulletPoint)
      .Field("CameraInfo", &MapController::CameraInfo)
      .Field("Obj_Up", &MapController::Obj_Up)
      .Field("Obj_Down", &MapController::Obj_Down)
      .Field("Obj_Left", &MapController::Obj_Left)
      .Field("Obj_Right", &MapController::Obj_Right)
      .Field("Obj_Tri_Up", &MapController::Obj_Tri_Up)
      .Field("Obj_Tri_Down", &MapController::Obj_Tri_Down)
      .Field("Obj_Tri_Left", &MapController::Obj_Tri_Left)
      .Field("Obj_Tri_Right", &MapController::Obj_Tri_Right);
}

namespace {

// Every program that links this file can read catalogs naming the battle field's types, even
// one whose own code never calls RegisterFieldComponents (the CLI's other commands read the
// same demo catalog).
[[maybe_unused]] const bool registeredAtStart = (RegisterFieldComponents(), true);

}  // namespace

void BindBattle(lua_State* L) {
  BindActions(L);
  BindBattleController(L);
  BindUnits(L);
  BindHexGrid(L);
  BindMap(L);
}

}  // namespace Battle
