// Kills, rewards and the crystal: what a kill or an arrival pays and costs, the crystal's
// level from the experience earned, defeat and surrender, and the floating numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "assets/addressable_manager.h"
#include "base/text.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "engine/canvas.h"
#include "engine/console.h"
#include "engine/rect_transform_utility.h"
#include "engine/scene_object.h"
#include "engine/text.h"
#include "table/config.h"

namespace Battle {
namespace {

// A level's progress: a threshold of 0 (or less) counts as a level already full.
float LevelFraction(float experience, std::int32_t threshold) {
  // With 30 experience towards a threshold of 120 the result is 0.25. The test also keeps the
  // division away from zero.
  return threshold > 0 ? experience / static_cast<float>(threshold) : 1.0f;
}

// The sum of the first `count` thresholds; a list too short is a data error.
float ThresholdSum(const std::vector<std::int32_t>& thresholds, std::int32_t count) {
  // Summed in 64 bits, so large thresholds cannot overflow a 32-bit total, and turned into a float
  // only once at the end. A count of 0 gives 0, which GetCrystalLV relies on at level 1.
  std::int64_t sum = 0;
  for (std::int32_t index = 0; index < count; ++index) {
    sum += RequireAt(thresholds, static_cast<std::size_t>(index), "CommonDefine: CrystalUpgrade");
  }
  return static_cast<float>(sum);
}

// Raises a slot that holds one callback and is cleared once raised. The callback is moved out
// first, so it may assign the slot again (that assignment is kept for the next time).
template <typename... Args>
void RaiseOnce(std::function<void(Args...)>& slot, Args... args) {
  if (!slot) return;
  const auto raise = std::move(slot);
  // A moved-from std::function is left in an unspecified state, so the slot is emptied explicitly.
  // This must come before the call, or it would wipe out an assignment made by the callback.
  slot = nullptr;
  raise(args...);
}

}  // namespace

void BattleController::KillByTower(std::int32_t monsterId) { KillByTower(monsterId, nullptr); }

// Pays for the kill, then counts it, then checks the wave. The count must rise before CheckWave
// compares it, and CheckWave may start the next wave and reset the counters, so nothing after it
// may rely on this wave's numbers. The level check comes last and needs only KillExpTotal, which a
// new wave leaves alone.
void BattleController::KillByTower(std::int32_t monsterId, const EnemyAI* enemy) {
  const table::MonsterDefine& define =
      RequireRow(BattleTables().GetMonsterById(monsterId), "MonsterDefine", monsterId);
  KillExpTotal += ExpEach * static_cast<float>(define.Exp);
  KillGoldTotal += GoldEach * static_cast<float>(define.Gold);
  // A boss pays crystals on top of its experience and gold, as a flat CrystalEach that does not
  // depend on the table row.
  if (define.IsBoss) KillCrystalTotal += CrystalEach;
  Journal.EnemyKilled(enemy, monsterId);
  WaveKillCount += 1;
  CheckWave(false);
  GetCrystalLV();
}

void BattleController::KillByCrystal(std::int32_t monsterId) { KillByCrystal(monsterId, nullptr); }

// Handles a monster that reached the crystal: it plays the hit effect, pays the reward, takes the
// damage and counts the monster as gone. The effect is optional and needs a map with a crystal,
// while the rest runs without one.
void BattleController::KillByCrystal(std::int32_t monsterId, const EnemyAI* enemy) {
  MapController* map = MapController::Instance.Get();
  if (map != nullptr && map->Obj_Crystal) {
    AddressableManager::LoadPrefabAsync("bshit").Completed().Add(
        map, [](MapController& owner, const auto& handle) {
          // The prefab arrives later, so the crystal is looked up again here and the effect is
          // dropped if either object is missing by then.
          Engine::SceneObject* crystal = owner.Obj_Crystal.Get();
          Engine::SceneObject* hit = handle.Result().Get();
          if (crystal == nullptr || hit == nullptr) return;
          hit->transform().SetParent(crystal->transform().Parent(), false);
          hit->transform().SetLocalPosition(crystal->transform().LocalPosition());
          hit->transform().SetLocalScale(Engine::Vector3::one());
          hit->SetActive(true);
          DisposeObject(Engine::Ref<Engine::SceneObject>(hit), 0.6f);
        });
  }
  const table::MonsterDefine& define =
      RequireRow(BattleTables().GetMonsterById(monsterId), "MonsterDefine", monsterId);
  // A boss that gets through pays nothing, whereas one killed by a tower pays experience, gold and
  // crystals.
  if (!define.IsBoss) {
    KillExpTotal += ExpEach * static_cast<float>(define.Exp);
    KillGoldTotal += GoldEach * static_cast<float>(define.Gold);
  }
  CrystalBlood -= define.CrystalDamage;
  Journal.EnemyArrived(enemy, monsterId, define.CrystalDamage, CrystalBlood);
  // Defeat does not end the method: the monster is still counted and the wave still checked.
  // CheckWave raises PassGame only while CrystalBlood is above 0.
  if (CrystalBlood < 1) LoseBattle("水晶结算：", 2);
  WaveKillCount += 1;
  Engine::Console::Log(Korvel::Format("水晶杀死怪物数量{0}", WaveKillCount));
  // Passing true lets the wave end as soon as every released monster is gone, even if others are
  // still waiting on the timetable.
  CheckWave(true);
  GetCrystalLV();
}

// The listener is also the condition for payment: with no callback assigned the method returns
// before it reads the table or adds to a total.
void BattleController::KillNeutralTowerBy(std::int32_t brushid) {
  if (!KillNeutralTower) return;
  const table::BrushDefine& brush =
      RequireRow(BattleTables().GetBrushByid(brushid), "BrushDefine", brushid);
  // A GetItem of 1 pays crystals; any other value pays gold.
  if (brush.GetItem == 1) {
    KillCrystalTotal += static_cast<float>(brush.GetNumber);
  } else {
    KillGoldTotal += static_cast<float>(brush.GetNumber);
  }
  KillNeutralTower(brush.GetItem, brush.GetNumber);
}

// Raises the level by at most one per call and returns true only then, so a large gain is worked
// off over later calls. With thresholds 100 and 200 at level 1, 80 experience gives 0.8 of the
// level, and 150 gives level 2 with 50 / 200 = 0.25. Exactly 100 stays at level 1 with a full bar,
// because the comparison is strict. Reaching MaxCrystalLevel needs at least that many thresholds
// in the list.
bool BattleController::GetCrystalLV() {
  const std::vector<std::int32_t>& thresholds = BattleTables().GetCommon().CrystalUpgrade;
  const std::int32_t level = CurrentCrystalLevel;
  if (level < MaxCrystalLevel) {
    const float reached = ThresholdSum(thresholds, level);
    if (reached < KillExpTotal) {
      CurrentCrystalLevel = level + 1;
      CurrentCrystalLvPercent = LevelFraction(
          KillExpTotal - reached,
          RequireAt(thresholds, static_cast<std::size_t>(level), "CommonDefine: CrystalUpgrade"));
    } else {
      CurrentCrystalLvPercent = LevelFraction(
          KillExpTotal - ThresholdSum(thresholds, level - 1),
          RequireAt(thresholds, static_cast<std::size_t>(level - 1), "CommonDefine: CrystalUpgrade"));
    }
  } else {
    // The call that reaches the top level goes through the branch above, so IsMaxLevel turns true
    // only on the next call.
    IsMaxLevel = true;
    CurrentCrystalLevel = MaxCrystalLevel;
    CurrentCrystalLvPercent = 1;
  }
  if (CurrentCrystalLevel <= level) return false;
  Engine::Console::Log("升级");
  if (LevelUp) LevelUp();
  return true;
}

void BattleController::PlayGiveUp() { LoseBattle("主动放弃：", 3); }

// Shared end for a destroyed crystal (reason 2) and a surrender (reason 3). CrystalDestory is
// emptied when raised, so a second defeat only sets the pause again unless the callback was
// reassigned.
void BattleController::LoseBattle(const char* heading, std::int32_t reason) {
  if (CrystalDestory) {
    Engine::Console::Log(Korvel::Format("{0}KillGoldTotal: {1}KillCrystalTotal{2}", heading,
                                        Korvel::ToGeneralText(KillGoldTotal, 7),
                                        Korvel::ToGeneralText(KillCrystalTotal, 7)));
    RaiseOnce(CrystalDestory, reason);
  }
  // Set after the callback, so it holds whatever the callback did to the flag. RepeatCheck
  // releases no spawns while it is true.
  PauseGame = true;
}

// The controller is handed over as a weak pointer, so a pending load does not keep a finished
// battle alive.
void BattleController::ShowUICrit(std::int32_t number, Engine::Vector3 position) {
  AddressableManager::LoadAssetAsync("Crit").Completed().Add(
      weak_from_this(), [number, position](BattleController& self,
                                           const AddressableManager::TemplateHandle& handle) {
        Engine::RectTransform* root = self.Trans_Crit.Get();
        if (root == nullptr || !handle.Result()) return;
        Engine::Ref<Engine::SceneObject> crit = CloneTemplate(*handle.Result(), root);
        crit->transform().SetLocalScale(Engine::Vector3::one());
        // The scatter draws from CosmeticRandom, so showing numbers does not shift the
        // OutcomeRandom sequence that decides wave items.
        const Engine::Vector2 scatter{BattleData::CosmeticRandom.Range(-30.0f, 30.0f),
                                      BattleData::CosmeticRandom.Range(-30.0f, 30.0f)};
        if (auto* rect = dynamic_cast<Engine::RectTransform*>(&crit->transform())) {
          rect->SetAnchoredPosition(self.World2UIPosition(position) + scatter);
        }
        if (Engine::Transform* label = crit->transform().Find("Text")) {
          if (auto text = label->sceneObject().GetComponent<Engine::Text>()) {
            text->SetText(std::to_string(number));
          }
        }
        DisposeObject(crit, 2.0f);
      });
}

// Takes x and y as a screen point and drops z; no world projection happens here, so the caller
// must pass screen coordinates. Without Trans_Crit the result is zero, and without a canvas the
// camera passed on is null.
Engine::Vector2 BattleController::World2UIPosition(Engine::Vector3 position) {
  Engine::RectTransform* root = Trans_Crit.Get();
  if (root == nullptr) return Engine::Vector2::zero();
  const Engine::Camera* camera = nullptr;
  if (Engine::Ref<Engine::SceneObject> canvasObject = Engine::SceneObject::Find("Canvas")) {
    if (auto canvas = canvasObject->GetComponent<Engine::Canvas>()) camera = canvas->EventCamera();
  }
  Engine::Vector2 local;
  Engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*root, {position.x, position.y},
                                                                   camera, local);
  return local;
}

}  // namespace Battle
