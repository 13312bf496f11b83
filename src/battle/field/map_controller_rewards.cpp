// The rewards as the map shows them: coins that jump off a dead enemy and fly to the crystal,
// item icons that fly through the UI, scripts' delayed kills, and the destruction of neutral
// towers. Everything here is a visual except DestoryNeutralTower's cell and registry changes;
// its draws come from the battle's cosmetic stream.
#include <string>
#include <vector>

#include "base/text.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/enum_resource_type.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "engine/animation.h"
#include "engine/camera.h"
#include "engine/console.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/tween.h"
#include "table/config.h"

namespace Battle {
namespace {

// Applied to coins only; they keep this scale for their whole flight.
constexpr float kCoinScale = 0.7f;
// Icons start almost invisible and MovingUI grows them to full size.
constexpr float kIconStartScale = 0.01f;

// The screen point of a world position through the main camera; the origin without one.
Engine::Vector3 ScreenPointOf(Engine::Vector3 world) {
  // The camera is looked up on each call, so a change of main camera needs no notice here.
  Engine::Camera* camera = Engine::Camera::main().Get();
  return camera ? camera->WorldToScreenPoint(world) : Engine::Vector3::zero();
}

// A child that the object lacks is skipped, so callers may name parts that only some templates
// have.
void ShowChild(Engine::SceneObject& parent, const char* name, bool show) {
  if (Engine::Transform* child = parent.transform().Find(name)) child->sceneObject().SetActive(show);
}

}  // namespace

// Picks the visual by the item's type: coins in the world for crystal and gold, one UI icon for
// towers and materials whatever the count, nothing for other types. The clones are made only when
// the template has loaded, and each then gets its own routine. For example, gold with a count of 3
// gives 12 coins, and a count of 0 gives none.
void MapController::DropRes(Engine::Vector3 pos, std::int32_t itemId, std::int32_t count) {
  const table::ItemDefine& define =
      RequireRow(BattleTables().GetItemByType(itemId), "ItemDefine", itemId);
  const auto type = static_cast<EnumResourceType>(define.Type);
  if (type == EnumResourceType::Crystal || type == EnumResourceType::Gold) {
    // One crystal coin whatever the count; four gold coins per count.
    const std::int32_t coins = type == EnumResourceType::Crystal ? 1 : 4 * count;
    AddressableManager::LoadAssetAsync(type == EnumResourceType::Crystal ? "crystalcoin" : "goldcoin")
        .Completed()
        .Add(this, [pos, coins](MapController& self, const AddressableManager::TemplateHandle& handle) {
          // Looked up when the load completes and not at the call, because the parent may have
          // gone in the meantime.
          Engine::Transform* root = self.BulletPoint.Get();
          if (root == nullptr || !handle.Result()) return;
          for (std::int32_t i = 0; i < coins; ++i) {
            Engine::Ref<Engine::SceneObject> coin = CloneTemplate(*handle.Result(), root);
            coin->transform().SetLocalPosition(pos);
            coin->transform().SetLocalScale(Engine::Vector3::one() * kCoinScale);
            // One routine per coin, so each draws its own delay and direction and the coins
            // scatter instead of moving as one.
            self.StartRoutine(self.Moving(coin, pos));
          }
        });
    return;
  }
  if (type != EnumResourceType::Tower && type != EnumResourceType::Meterial) return;
  // Copied into a string that the completion captures, so the later callback needs nothing from
  // the table row.
  const std::string icon = define.Icon;
  const bool material = type == EnumResourceType::Meterial;
  AddressableManager::LoadAssetAsync("Item").Completed().Add(
      this, [pos, icon, material](MapController& self, const AddressableManager::TemplateHandle& handle) {
        // The battle may have ended while the template loaded, and without its UI root there is
        // nowhere to put the icon.
        const std::shared_ptr<BattleController> battle = self._BattleController();
        Engine::RectTransform* root = battle ? battle->Trans_Crit.Get() : nullptr;
        if (root == nullptr || !handle.Result()) return;
        Engine::Ref<Engine::SceneObject> item = CloneTemplate(*handle.Result(), root);
        item->transform().SetLocalScale(Engine::Vector3::one() * kIconStartScale);
        ShowChild(*item, "Item", material);
        ShowChild(*item, "Unit", !material);
        // The icon text has the form atlas&sprite: "a&b" loads a and takes the sprite b from it.
        // Text without the separator gives a single part, and the clone then keeps the picture it
        // came with.
        const std::vector<std::string> parts = Korvel::Split(icon, '&');
        if (parts.size() >= 2) {
          const std::string sprite = parts[1];
          AddressableManager::LoadSpriteAsync(parts[0]).Completed().Add(
              item, [sprite](Engine::SceneObject& shown, const auto& atlas) {
                if (!atlas.Result()) return;
                const auto picture = atlas.Result()->GetSprite(sprite);
                if (!picture) return;
                // Both children get the picture although only one of them is shown, so this
                // callback need not know the item's type.
                for (const char* name : {"Item", "Unit"}) {
                  if (Engine::Transform* child = shown.transform().Find(name)) {
                    if (auto image = child->sceneObject().GetComponent<Engine::Image>()) {
                      image->SetSprite(picture);
                    }
                  }
                }
              });
        }
        // Started without waiting for the atlas; the picture is set whenever it arrives, if the
        // icon still exists.
        self.StartRoutine(self.MovingUI(item, pos));
      });
}

// Runs a coin's whole life: a random wait of up to half a second, a hop to the side, a rest, then
// a one second flight to the crystal that ends in DisposeObject. The parameters are taken by value
// because a coroutine outlives the call, and a reference could dangle after the first wait.
Engine::Routine MapController::Moving(Engine::Ref<Engine::SceneObject> obj, Engine::Vector3 pos) {
  co_await Engine::WaitSeconds{BattleData::CosmeticRandom.Range(0.0f, 0.5f)};
  // The coin can be destroyed during any wait, so it is tested again after each co_await before it
  // is touched.
  if (!obj) co_return;
  if (auto animation = obj->GetComponent<Engine::Animation>()) animation->Play("Jump");
  const float a = BattleData::CosmeticRandom.Range(5.0f, 10.0f);
  const float b = BattleData::CosmeticRandom.Range(5.0f, 10.0f);
  // The signs choose the side and a and b the distance, so the coin lands 5 to 10 units off on
  // both x and z. With pos.x 20, a 7 and s1 -1 it lands at x 13.
  const auto s1 = static_cast<float>(GetNum());
  const auto s2 = static_cast<float>(GetNum());
  Engine::Tween::Move(obj->transform(), {pos.x + a * s1, pos.y, pos.z + b * s2}, 0.67f)
      ->SetEase(Engine::Ease::Linear);
  // Counted from the start of the hop, which takes 0.67 seconds, so the coin rests for about 1.33
  // seconds before it flies.
  co_await Engine::WaitSeconds{2.0f};
  if (!obj) co_return;
  Engine::SceneObject* crystal = Obj_Crystal.Get();
  // Without a crystal there is nowhere to fly, so the coin is removed instead of being left on the
  // ground.
  if (crystal == nullptr) {
    DisposeObject(obj);
    co_return;
  }
  ShowChild(*obj, "trail", true);
  // The crystal's position is read once, here; the flight does not follow a crystal that moves
  // afterwards.
  Engine::Tween::Move(obj->transform(), crystal->transform().Position(), 1.0f)
      ->SetEase(Engine::Ease::InOutQuint)
      .OnComplete(obj, [](Engine::SceneObject& coin) { DisposeObject(Engine::Ref<Engine::SceneObject>(&coin)); });
}

// The UI counterpart of Moving. The object is used before the first wait without a test, so
// callers must pass a live one, as DropRes does with its fresh clone.
Engine::Routine MapController::MovingUI(Engine::Ref<Engine::SceneObject> obj, Engine::Vector3 pos) {
  auto* rect = dynamic_cast<Engine::RectTransform*>(&obj->transform());
  const std::shared_ptr<BattleController> battle = _BattleController();
  if (rect == nullptr || !battle) {
    DisposeObject(obj);
    co_return;
  }
  rect->SetAnchoredPosition(battle->World2UIPosition(ScreenPointOf(pos)));
  Engine::SceneObject* crystal = Obj_Crystal.Get();
  // Fixed before the wait, so later camera movement does not shift the target. Without a crystal
  // the target is the icon's own place: it stays there for the last second and is then disposed of
  // like the others.
  const Engine::Vector2 target =
      crystal ? battle->World2UIPosition(ScreenPointOf(crystal->transform().Position()))
              : rect->AnchoredPosition();
  Engine::Tween::Scale(obj->transform(), 1.0f, 0.3f);
  co_await Engine::WaitSeconds{2.0f};
  if (!obj) co_return;
  Engine::Tween::MoveAnchored(*rect, target, 1.0f)
      ->OnComplete(obj, [](Engine::SceneObject& icon) { DisposeObject(Engine::Ref<Engine::SceneObject>(&icon)); });
}

// Gives a random sign from one cosmetic draw: odd numbers give -1 and even ones 1, so 7 yields -1
// and 4 yields 1.
std::int32_t MapController::GetNum() {
  const int n = BattleData::CosmeticRandom.Range(1, 10);
  return n % 2 == 1 ? -1 : 1;
}

// Works in two stages. The cell is opened at once, while the tower's object and its entries in
// List_Enemy and EnemyTowerDic go only when the request for its effect completes, so code running
// in between still finds the tower registered.
void MapController::DestoryNeutralTower(Engine::Vector2 pos) {
  const std::shared_ptr<EnemyAI>* found = EnemyTowerDic.Find(pos);
  if (found == nullptr || !*found) {
    Engine::Console::Error("中立塔不存在位置：pos" + Engine::ToString(pos));
    return;
  }
  // A copy of the shared pointer, not the pointer into the map, is what the callback captures: it
  // keeps the tower alive until the removals below are done.
  const std::shared_ptr<EnemyAI> tower = *found;
  const table::BrushDefine& brush =
      RequireRow(BattleTables().GetBrushByid(tower->MonsterId), "BrushDefine", tower->MonsterId);
  Hexagon& cell = CellAt(pos, "a neutral tower");
  cell.PassFlag = true;
  cell.SetTowerFlag = true;
  if (Engine::SceneObject* obstacle = cell.Obj_NavObs.Get()) obstacle->SetActive(false);
  // Taken now as a plain value, so the callback does not need the cell to still exist.
  const Engine::Vector3 place = cell.transform().LocalPosition();
  AddressableManager::LoadAssetAsync(brush.Effect).Completed().Add(
      this, [tower, pos, place](MapController& self, const AddressableManager::TemplateHandle& handle) {
        ReleaseObject(tower->UnitObj);
        // The tower leaves even when its effect failed to load, so it is never left standing.
        if (handle.Result() && self.TowerPoint) {
          Engine::Ref<Engine::SceneObject> effect = CloneTemplate(*handle.Result(), self.TowerPoint.Get());
          effect->transform().SetLocalPosition(place);
          // The effect gets six seconds to play before its SelfDestruct removes it.
          DisposeObject(effect, 6.0f);
        }
        std::erase(BattleData::List_Enemy, tower);
        self.EnemyTowerDic.Remove(pos);
      });
}

Engine::Routine MapController::WaitAddCrystalKillRes(std::int32_t monsterId) {
  co_await Engine::WaitSeconds{3.0f};
  // Looked up after the wait because the battle may end during it; the kill is then dropped.
  if (const std::shared_ptr<BattleController> battle = _BattleController()) battle->KillByCrystal(monsterId);
}

void MapController::WaitAddTowerKillRes(std::int32_t monsterId) { StartRoutine(TowerKillRes(monsterId)); }

// Waits a quarter of a second longer than the crystal version, then reports the kill in the same
// way.
Engine::Routine MapController::TowerKillRes(std::int32_t monsterId) {
  co_await Engine::WaitSeconds{3.25f};
  if (const std::shared_ptr<BattleController> battle = _BattleController()) battle->KillByTower(monsterId);
}

}  // namespace Battle
