// The state of one battle (one chapter): the logic clock, the gesture state, the event slots
// through which the battle answers the scripts, the totals, the crystal, the wave counters
// and the reward shares. Owned by its BattleUpdate (always through a shared_ptr). Slots hold
// one callback each and are raised only when set. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/ordered_map.h"
#include "battle/field/button_status.h"
#include "battle/field/frame_controller.h"
#include "battle/field/monster_on_spwan.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"
#include "engine/vector.h"

namespace Battle {

class Hexagon;
class EnemyAI;

class BattleController : public std::enable_shared_from_this<BattleController> {
 public:
  std::shared_ptr<FrameController> _FrameController;
  std::int32_t Mask = 0;
  ButtonStatus CurrentButtonStatus = ButtonStatus::none;
  std::int32_t CurrentSelectTid = 0;
  // 2: the crystal's health ran out; 3: the player gave up.
  std::function<void(std::int32_t)> CrystalDestory;
  std::function<void()> PassGame;
  std::function<void()> LevelUp;
  std::function<void()> NextWave;
  std::function<void(std::int32_t, Engine::Vector3)> CritNum;
  std::function<void(std::int32_t, std::int32_t)> KillNeutralTower;
  std::function<void(std::int32_t, std::int32_t, Engine::Vector3)> SelectTower;
  std::function<void(std::int32_t, std::int32_t, std::int32_t)> DestoryTower;
  std::function<void(std::int32_t)> GetRewardItem;
  Korvel::OrderedMap<std::int32_t, std::int32_t> GetItems;
  bool PauseGame = false;
  Engine::Ref<Hexagon> CurrentSelectHexagon;
  Engine::Ref<Hexagon> CurrentDeletHexagon;
  float KillExpTotal = 0;
  float KillGoldTotal = 0;
  float KillCrystalTotal = 0;
  std::int32_t CrystalBlood = 0;
  std::int32_t CurrentCrystalLevel = 0;
  float CurrentCrystalLvPercent = 0;
  std::int32_t CurrentWave = 0;
  std::int32_t ChapterId = 0;
  std::int32_t WaveKillCount = 0;
  std::int32_t WaveSpawnCount = 0;
  std::int32_t WaveTotalCount = 0;
  float WaveTime = 0;
  std::vector<MonsterOnSpwan> OneWaveSpawn;
  Engine::Ref<Engine::RectTransform> Trans_Crit;
  std::shared_ptr<EnemyAI> PointEnemyAi;
  std::int32_t CrystalLevel = 0;
  bool IsMaxLevel = false;
  float GoldEach = 0;
  float ExpEach = 0;
  float CrystalEach = 0;
  std::int32_t MaxCrystalLevel = 0;
  bool StartSpawn = false;
  bool IsWorking = false;
  std::int32_t enemyNum = 0;

  // Prepares the battle of chapter `chapterId` on the loaded map's routes: a fresh clock,
  // the totals, the crystal and the reward shares. Needs a registered MapController. A
  // missing row or an entry that does not parse throws BattleDataError, keeping what was
  // set before it. A gold or experience sum of 0 gives a share of 0, and a chapter without
  // bosses a CrystalEach of 0.
  void InitBattleInfo(std::int32_t chapterId);
  void Pause() { PauseGame = true; }
  void Resume() { PauseGame = false; }
  // Ignored while paused.
  void ChangeStatus(ButtonStatus status);

  // One logic frame: spawn check, last positions, timed actions, bullets, enemies, towers.
  void FrameUpdateLogic();
  void RecordLasPos();
  void UpdateRenderPosition(float interpolation);

  // Seams completed by the wave spawner and by the reward handling.
  void RepeatCheck();
  void ShowUICrit(std::int32_t number, Engine::Vector3 position);
};

}  // namespace Battle
