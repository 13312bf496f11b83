// The battle side of the player's gestures: dragging the preview, dropping a tower card, and
// the tap check that selects towers and marks enemies.
#include <algorithm>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/hexagon.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/tower_ai.h"
#include "engine/camera.h"
#include "engine/console.h"
#include "engine/event_system.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/time.h"
#include "table/config.h"

namespace Battle {
namespace {

// Turns pointer positions into battle actions by casting a ray against either cells or enemies,
// chosen by mask. DragTower moves the preview, SetTower validates a drop and hands it to the map,
// and TapCheck reads the input for TapAt, which selects a tower and then marks an enemy. They
// share CurrentButtonStatus, which keeps taps out while a drag is under way, and they leave the
// last mask used in the caller's mask variable. Each of them needs a loaded MapController to act
// on the field.
constexpr std::int32_t kCellMask = 256;
constexpr std::int32_t kEnemyMask = 1024;
constexpr float kPickLength = 1000.0f;

// The pick ray through a screen point: the main camera's, or the map's camera without one.
bool Pick(Engine::Vector3 screenPoint, std::int32_t mask, Engine::RaycastHit& hit) {
  Engine::Ref<Engine::Camera> camera = Engine::Camera::main();
  if (!camera) {
    if (MapController* map = MapController::Instance.Get()) camera = map->CameraInfo;
  }
  if (!camera) return false;
  return Engine::Physics::Raycast(camera->ScreenPointToRay(screenPoint), hit, kPickLength, mask);
}

// Gives zero when there is no main camera; unlike Pick, it does not fall back to the map's camera.
Engine::Vector3 ScreenPoint(Engine::Vector3 world) {
  const Engine::Ref<Engine::Camera> camera = Engine::Camera::main();
  return camera ? camera->WorldToScreenPoint(world) : Engine::Vector3::zero();
}

}  // namespace

// Cells holding a tower are accepted too, so the preview also follows the pointer across occupied
// places; SetTower is what refuses them. On false the preview stays where it last was.
bool BattleController::DragTower(Engine::Vector3 mousePosition) {
  Mask = kCellMask;
  Engine::RaycastHit hit;
  MapController* map = MapController::Instance.Get();
  if (!Pick(mousePosition, Mask, hit)) return false;
  Engine::SceneObject& object = hit.collider->sceneObject();
  if (!object.CompareTag("ground") && !object.CompareTag("tower")) return false;
  if (map == nullptr || !map->Obj_Show) return false;
  if (!map->Obj_Show->ActiveSelf()) map->Obj_Show->SetActive(true);
  map->Obj_Show->transform().SetLocalPosition(object.transform().Position());
  return true;
}

// True means the card took effect, false that it was refused and the reason sent to the journal.
// Checks run from cheap to costly, and the map loads a tower only after all have passed.
bool BattleController::SetTower(std::int32_t id, std::int32_t towerId, std::int32_t level,
                                Engine::Vector3 mousePosition) {
  const table::TowerDefine& define = RequireRow(BattleTables().GetTowerById(towerId), "TowerDefine", towerId);
  // A card that is not placed on the field ends here without a raycast. It adds 5 to CrystalBlood
  // if its Buff list contains Blood, and counts as used either way.
  if (define.CanSet != 1) {
    if (std::find(define.Buff.begin(), define.Buff.end(), static_cast<std::int32_t>(EnumBuffType::Blood)) !=
        define.Buff.end()) {
      CrystalBlood += 5;
    }
    return true;
  }
  const auto refuse = [&](const char* reason) {
    Journal.TowerRefused.Invoke(towerId, reason);
    return false;
  };
  // Cleared before the checks, so a refused drop does not leave the cell of an earlier one
  // selected.
  CurrentSelectHexagon = {};
  Mask = kCellMask;
  MapController* map = MapController::Instance.Get();
  if (map == nullptr) return refuse("no map");
  Engine::RaycastHit hit;
  if (!Pick(mousePosition, Mask, hit)) return refuse("no cell under the point");
  Engine::SceneObject& object = hit.collider->sceneObject();
  if (object.CompareTag("tower")) return refuse("occupied");
  if (!object.CompareTag("ground")) return refuse("not a cell");
  // A cell whose tower is still loading counts as occupied, so one drop makes one tower.
  if (map->TowerCellTaken(object.transform().Position())) return refuse("occupied");
  const Engine::Ref<Hexagon> cell = object.GetComponent<Hexagon>();
  if (!cell) return refuse("not a cell");
  CurrentSelectHexagon = cell;
  // Blocks the cell provisionally so that the route check below judges the map as if the tower
  // already stood there. Both refusals after this point must set it back to true, or the cell
  // would stay closed without a tower.
  cell->PassFlag = false;
  if (!cell->SetTowerFlag) {
    cell->PassFlag = true;
    CurrentSelectHexagon = {};
    return refuse("not buildable");
  }
  if (!map->CheckTowerCanSet()) {
    cell->PassFlag = true;
    CurrentSelectHexagon = {};
    return refuse("cuts the crystal off");
  }
  map->LoadTower(*cell, towerId, level, id);
  if (!PauseGame) CurrentButtonStatus = ButtonStatus::none;
  return true;
}

void BattleController::CheckTowerSelect() { TapCheck(Mask, true); }

// Reads the mouse and passes the values on, so the tap rules in TapAt do not depend on the input
// device. The flag controllerVariant only decides whether a miss on enemies is logged.
void BattleController::TapCheck(std::int32_t& mask, bool controllerVariant) {
  if (!Engine::Input::GetMouseButtonDown(0)) return;
  TapAt(true, Engine::Input::MousePosition(), Engine::EventSystem::IsPointerOverGameObject(), mask, controllerVariant);
}

// Works in two passes over the same point, first cells for towers and then enemies, so one tap can
// do both.
void BattleController::TapAt(bool down, Engine::Vector3 screenPoint, bool overUi, std::int32_t& mask,
                             bool controllerVariant) {
  if (!down || CurrentButtonStatus != ButtonStatus::none) return;
  MapController* map = MapController::Instance.Get();
  if (map == nullptr) return;
  // A tap over the interface skips only the tower pass; the enemy pass below still runs.
  if (!overUi) {
    mask = kCellMask;
    Engine::RaycastHit hit;
    if (Pick(screenPoint, mask, hit)) {
      const Engine::Vector3 at = hit.collider->sceneObject().transform().Position();
      if (const std::shared_ptr<TowerAI>* found = map->TowerDic.Find(at); found != nullptr && *found) {
        // Holds its own reference, so the tower outlives the SelectTower callback even if that
        // callback removes it from TowerDic.
        const std::shared_ptr<TowerAI> tower = *found;
        if (SelectTower) {
          SelectTower(tower->TowerId, tower->TowerLv, ScreenPoint(at));
          if (const Engine::Ref<Hexagon>* cell = map->AllHexagonDic.Find(tower->PosXY)) CurrentDeletHexagon = *cell;
          tower->ShowRange();
        }
      } else {
        // An id and level of 0 tell the listener that no tower is selected.
        if (SelectTower) SelectTower(0, 0, Engine::Vector3::zero());
        for (const auto& [pos, placed] : map->TowerDic) {
          if (placed) placed->HideRange();
        }
      }
    }
  }
  // Checked a second time because the SelectTower callback may have changed the status since the
  // method began.
  if (CurrentButtonStatus != ButtonStatus::none) return;
  Engine::Console::Log(std::to_string(Engine::Time::DeltaTime()));
  mask = kEnemyMask;
  Engine::RaycastHit hit;
  if (!Pick(screenPoint, mask, hit)) {
    if (controllerVariant) Engine::Console::Error("Not hit!!!");
    return;
  }
  Engine::SceneObject& object = hit.collider->sceneObject();
  Engine::Console::Error(object.Tag());
  if (!object.CompareTag("monster")) return;
  for (const std::shared_ptr<EnemyAI>& enemy : BattleData::List_Enemy) {
    if (!enemy) continue;
    // A tap toggles the mark: tapping enemy A marks it, tapping B moves the mark to B, and tapping
    // B again clears it along with PointEnemyAi. The loop runs through the whole list so that the
    // other enemies lose their mark.
    if (enemy->UnitObj.Get() == &object) {
      if (enemy->CommonTarget) {
        enemy->CommonTarget = false;
        PointEnemyAi = nullptr;
      } else {
        PointEnemyAi = enemy;
        enemy->CommonTarget = true;
      }
    } else {
      enemy->CommonTarget = false;
    }
  }
}

}  // namespace Battle
