#include "battle/field/battle_controller.h"

#include <stdexcept>

#include "battle/field/battle_data.h"
#include "battle/field/map_controller.h"
#include "battle/field/route_pool.h"
#include "battle/field/table_text.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/owned_call.h"
#include "table/config.h"

namespace Battle {
namespace {

// Walks by index and re-reads the length before each step: units appended meanwhile are
// visited, and a unit behind one that leaves waits for the next walk.
template <typename Unit, typename Step>
void WalkUnits(std::vector<std::shared_ptr<Unit>>& units, Step step) {
  for (std::size_t index = 0; index < units.size(); ++index) {
    std::shared_ptr<Unit> unit = units[index];
    if (unit) step(*unit);
  }
}

// For steps that only read and place units: nothing in them adds, removes or destroys one,
// so the list is walked in place without holding each unit.
template <typename Unit, typename Step>
void PlaceUnits(const std::vector<std::shared_ptr<Unit>>& units, Step step) {
  for (const std::shared_ptr<Unit>& unit : units) {
    if (unit) step(*unit);
  }
}

}  // namespace

void BattleController::InitBattleInfo(std::int32_t chapterId) {
  _FrameController = std::make_shared<FrameController>();
  _FrameController->CallUnit = weak_from_this();

  const table::Config& tables = BattleTables();
  const table::CheckpointDefine& checkpoint =
      RequireRow(tables.GetCheckpointById(chapterId), "CheckpointDefine", chapterId);

  KillExpTotal = 0;
  KillGoldTotal = 0;
  KillCrystalTotal = 0;
  CrystalBlood = checkpoint.CrystalBlood;
  CurrentCrystalLvPercent = 0;
  IsMaxLevel = false;

  MapController* map = MapController::Instance.Get();
  if (map == nullptr) throw std::logic_error("InitBattleInfo needs a loaded MapController");

  std::int32_t bossCount = 0;
  float expSum = 0;
  float goldSum = 0;
  for (std::int32_t wave = 1; wave <= checkpoint.WaveNum; ++wave) {
    for (const std::shared_ptr<RouteInfo>& route : map->PathInfoList) {
      const std::int32_t groupId = WaveGroupId(checkpoint, *route, wave);
      const table::EnemyGroupDefine* group = tables.GetEnemyGroupById(groupId);
      if (group == nullptr) continue;
      for (const std::string& troop : group->Troops) {
        const std::vector<std::int32_t> parts =
            ParseTableInts(troop, 2, RowField("EnemyGroupDefine", groupId, "Troops"));
        const table::MonsterDefine& monster =
            RequireRow(tables.GetMonsterById(parts[0]), "MonsterDefine", parts[0]);
        for (std::int32_t k = 0; k < parts[1]; ++k) {
          if (monster.IsBoss) bossCount += 1;
          expSum += static_cast<float>(monster.Exp);
          goldSum += static_cast<float>(monster.Gold);
        }
      }
    }
  }
  // A zero sum would make the share infinite and every later total not-a-number.
  GoldEach = goldSum == 0.0f ? 0.0f : checkpoint.WaveGold / goldSum;
  ExpEach = expSum == 0.0f ? 0.0f : static_cast<float>(checkpoint.WaveExp) / expSum;
  // Integer division, truncated toward zero; no boss, no share.
  CrystalEach = bossCount == 0 ? 0.0f : static_cast<float>(checkpoint.WaveGem / bossCount);

  CurrentCrystalLevel = 1;
  MaxCrystalLevel = checkpoint.MaxLv;
  CurrentWave = 1;
  ChapterId = chapterId;
  StartSpawn = false;
  LogicFrameCount = 0;
  FirstError.clear();
  GetItems.Clear();
  PauseGame = false;
  IsWorking = true;
  // The slot may be copied and called after the controller is gone; it then does nothing.
  CritNum = Engine::OwnedCall(weak_from_this(), &BattleController::ShowUICrit);
}

void BattleController::ChangeStatus(ButtonStatus status) {
  if (!PauseGame) CurrentButtonStatus = status;
}

void BattleController::FrameUpdateLogic() {
  if (PauseGame) return;
  Journal.LogicFrameStarting.Invoke();
  if (PauseGame) return;
  LogicFrameCount += 1;
  if (StartSpawn) RepeatCheck();
  RecordLasPos();
  BattleData::_ActionMainManager->UpdateLogic();
  WalkUnits(BattleData::List_Bullet, [](BulletAI& bullet) { bullet.UpdateFrameLogic(); });
  WalkUnits(BattleData::List_Enemy, [](EnemyAI& enemy) { enemy.UpdateFrameLogic(); });
  WalkUnits(BattleData::List_Tower, [](TowerAI& tower) { tower.UpdateFrameLogic(); });
  Journal.LogicFrameEnded.Invoke();
}

void BattleController::RecordLasPos() {
  PlaceUnits(BattleData::List_Bullet, [](BulletAI& bullet) { bullet.RecordLastPos(); });
  PlaceUnits(BattleData::List_Enemy, [](EnemyAI& enemy) { enemy.RecordLastPos(); });
}

void BattleController::UpdateRenderPosition(float interpolation) {
  PlaceUnits(BattleData::List_Bullet,
             [interpolation](BulletAI& bullet) { bullet.UpdateRenderPosition(interpolation); });
  PlaceUnits(BattleData::List_Enemy,
             [interpolation](EnemyAI& enemy) { enemy.UpdateRenderPosition(interpolation); });
}

void BattleController::RecordError(const std::string& text) {
  if (FirstError.empty()) FirstError = text.empty() ? "an unnamed error" : text;
}

}  // namespace Battle
