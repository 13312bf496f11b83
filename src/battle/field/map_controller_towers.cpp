// Tower placement on the map: the preview, the creation of a dropped tower once its model has
// loaded, removal with the undoing of buff counts, and the refresh of the buff towers'
// bridges.
#include <algorithm>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/bufff_tower_link_ctrl.h"
#include "battle/units/tower_ai.h"
#include "engine/console.h"
#include "engine/layer_mask.h"
#include "engine/navigation.h"
#include "table/config.h"

namespace Battle {
namespace {

// Straight-line distance below which a tower counts as a neighbour of a buff tower. The limit
// itself is outside: 18.5 is a neighbour, 19 is not.
constexpr float kNeighbourDistance = 19.0f;

// The position under which LoadTower files a tower and RemoveTower takes it out again, so both
// must keep using this function.
Engine::Vector3 CellWorld(const Hexagon& hexagon) { return hexagon.sceneObject().transform().Position(); }

}  // namespace

// Counts a cell as taken from the moment LoadTower is called, not just once the tower stands. The
// completion moves the entry from LoadingTowerDic to TowerDic within one callback, so there is no
// frame in which a placed tower is in neither.
bool MapController::TowerCellTaken(Engine::Vector3 pos) const {
  return TowerDic.ContainsKey(pos) || LoadingTowerDic.ContainsKey(pos);
}

// Builds the placement preview in two chained loads, first the tower's model and then the range
// ring as its child. The old preview goes before the loading starts, and the new one is left
// inactive.
void MapController::ShowTower(std::int32_t towerid) {
  const table::TowerDefine& define = RequireRow(BattleTables().GetTowerById(towerid), "TowerDefine", towerid);
  DestoryShowTower();
  const float range = define.Range;
  AddressableManager::LoadPrefabAsync(define.Model).Completed().Add(this, [range](MapController& self, const auto& handle) {
    Engine::SceneObject* preview = handle.Result().Get();
    if (preview == nullptr) return;
    preview->transform().SetParent(self.TowerPoint.Get(), false);
    // The preview is only a picture, so its obstacle is removed to keep it from affecting
    // navigation.
    if (Engine::Transform* base = preview->transform().Find("base")) {
      if (auto obstacle = base->sceneObject().GetComponent<Engine::NavMeshObstacle>()) Engine::Object::Destroy(obstacle.Get());
    }
    preview->SetLayerRecursively(Engine::LayerMask::NameToLayer("Default"));
    // A preview replaced while it loaded is not kept.
    ReleaseObject(self.Obj_Show);
    self.Obj_Show = handle.Result();
    preview->SetActive(false);
    AddressableManager::LoadAssetAsync("radius").Completed().Add(
        &self, [range](MapController& owner, const AddressableManager::TemplateHandle& radius) {
          // Read again because the preview may have been dropped while the ring loaded, and the
          // ring needs it as a parent.
          Engine::SceneObject* shown = owner.Obj_Show.Get();
          if (shown == nullptr || !radius.Result()) return;
          ReleaseObject(owner.Obj_Range);
          owner.Obj_Range = CloneTemplate(*radius.Result(), &shown->transform());
          // Scale 1 stands for a range of 10, so a range of 25 gives 2.5. The small lift below
          // keeps the ring just above the model's origin.
          owner.Obj_Range->transform().SetLocalScale(Engine::Vector3::one() * (range / 10.0f));
          owner.Obj_Range->transform().SetLocalPosition({0, 0.1f, 0});
        });
  });
}

// Keeps the preview for showing again, unlike DestoryShowTower, which gives it up.
void MapController::HideShowTower() {
  if (Engine::SceneObject* preview = Obj_Show.Get()) preview->SetActive(false);
}

// May be called with no preview, since ReleaseObject ignores empty Refs. The ring goes first
// because it is a child of the preview.
void MapController::DestoryShowTower() {
  ReleaseObject(Obj_Range);
  ReleaseObject(Obj_Show);
  Obj_Range = {};
  Obj_Show = {};
}

// Does not test whether the cell is taken, so the caller has to ask TowerCellTaken first. The
// tower exists only once its model has loaded; until then the entry in LoadingTowerDic stands for
// it.
void MapController::LoadTower(Hexagon& hexagon, std::int32_t towerid, std::int32_t level, std::int32_t id) {
  const table::TowerDefine& define = RequireRow(BattleTables().GetTowerById(towerid), "TowerDefine", towerid);
  const Engine::Vector3 pos = CellWorld(hexagon);
  const Engine::Vector2 posXY{static_cast<float>(hexagon.PosX), static_cast<float>(hexagon.PosY)};
  // A Ref and not a reference, because the cell may be destroyed before the load completes.
  const Engine::Ref<Hexagon> cell(&hexagon);
  LoadingTowerDic.Insert(pos, towerid);
  AddressableManager::LoadPrefabAsync(define.Model).Completed().Add(
      this, [pos, posXY, cell, towerid, level, id](MapController& self, const auto& handle) {
        // Comes before the test of the model, so a failed load does not keep the cell reserved.
        self.LoadingTowerDic.Remove(pos);
        const Engine::Ref<Engine::SceneObject> model = handle.Result();
        if (!model) {
          // No model, no tower: the cell is free again.
          if (Hexagon* hex = cell.Get()) hex->PassFlag = true;
          return;
        }
        model->transform().SetParent(self.TowerPoint.Get(), false);
        model->transform().SetLocalPosition(pos);
        self.TowerList.push_back(model);
        auto tower = std::make_shared<TowerAI>();
        tower->Pos = pos;
        tower->PosXY = posXY;
        tower->TowerObj = model;
        tower->InitTowerInfo(towerid, level, id);
        // The link component must be in place and the tower in TowerDic before ChekBuffTowerLink
        // runs, as that walks TowerDic and would otherwise miss the new tower.
        if (tower->TowerType == 2) model->AddComponent<BufffTowerLinkCtrl>()->Init(tower);
        self.TowerDic.Insert(tower->Pos, tower);
        BattleData::List_Tower.push_back(tower);
        self.ChekBuffTowerLink();
        // Told last, so listeners find the tower already in all the lists.
        if (const std::shared_ptr<BattleController> battle = self._BattleController()) battle->Journal.TowerSet.Invoke(*tower);
      });
}

// Removes the tower on the battle's CurrentDeletHexagon, and does nothing without a battle or a
// chosen cell. First the buff counts are undone and DestoryTower is called while the tower is
// still registered; then it is taken apart and the cell opened.
void MapController::RemoveTower() {
  const std::shared_ptr<BattleController> battle = _BattleController();
  if (!battle || !battle->CurrentDeletHexagon) return;
  Hexagon& cell = *battle->CurrentDeletHexagon;
  const std::shared_ptr<TowerAI>* byLocal = TowerDic.Find(cell.sceneObject().transform().LocalPosition());
  if (byLocal == nullptr || !*byLocal) {
    Engine::Console::Log("塔数据有错");
  } else {
    const std::shared_ptr<TowerAI> removed = *byLocal;
    // Only a type 2 tower hands out buffs. Every type 1 tower in its reach loses one count per
    // kind in TowerBuff, so a count of 2 becomes 1 and a buff from another tower remains.
    if (removed->TowerType == 2) {
      for (const auto& [pos, tower] : TowerDic) {
        if (!tower || tower->TowerType != 1 || Engine::Vector3::Distance(tower->Pos, removed->Pos) >= kNeighbourDistance) {
          continue;
        }
        for (std::int32_t kind : removed->TowerBuff) {
          if (std::int32_t* count = tower->BuffIDDic.Find(kind)) {
            *count -= 1;
          } else {
            Engine::Console::Log("BUFF数据有错");
          }
        }
        // Runs after all kinds have been lowered, so it sees the final counts.
        tower->CheckBuff();
      }
    }
    if (battle->DestoryTower) battle->DestoryTower(removed->TowerId, removed->TowerLv, removed->Id);
  }
  const Engine::Vector3 world = CellWorld(cell);
  const std::shared_ptr<TowerAI>* found = TowerDic.Find(world);
  if (found == nullptr || !*found) return;
  // This copy keeps the tower alive to the end of the method: removing it from TowerDic makes the
  // found pointer invalid, and the journal still needs the tower.
  const std::shared_ptr<TowerAI> tower = *found;
  // Its beams and timed actions end with it, so nothing it started outlives it.
  tower->Retire();
  // Out of the pick rays at once: the object itself goes at the end of the frame, and a tower
  // placed on the cell in the same frame must find the cell, not the old tower.
  if (tower->TowerObj) tower->TowerObj->SetActive(false);
  ReleaseObject(tower->RangeObj);
  ReleaseObject(tower->TowerObj);
  std::erase(TowerList, tower->TowerObj);
  std::erase(BattleData::List_Tower, tower);
  TowerDic.Remove(world);
  // Has to follow the removal from TowerDic, so the remaining buff towers are refreshed without
  // the old one.
  ChekBuffTowerLink();
  cell.PassFlag = true;
  cell.SetTowerFlag = true;
  // Clearing the choice makes a repeated call return at the top.
  battle->CurrentDeletHexagon = {};
  battle->Journal.TowerRemoved.Invoke(*tower);
}

// Refreshes every type 2 tower, not just those near a change. Towers whose object is gone are
// passed over.
void MapController::ChekBuffTowerLink() {
  for (const auto& [pos, tower] : TowerDic) {
    if (!tower || tower->TowerType != 2 || !tower->TowerObj) continue;
    if (auto links = tower->TowerObj->GetComponent<BufffTowerLinkCtrl>()) links->CheckLink();
  }
}

}  // namespace Battle
