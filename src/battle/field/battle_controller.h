// The state of one battle (one chapter): the logic clock, the gesture state, the event slots
// through which the battle answers the scripts, the totals, the crystal, the wave counters
// and the reward shares; the waves and their spawning (battle_controller_waves.cpp) and the
// kills, rewards and crystal level (battle_controller_rewards.cpp). Owned by its BattleUpdate
// (always through a shared_ptr). Slots hold one callback each and are raised only when set.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ordered_map.h"
#include "battle/field/battle_journal.h"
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
  // Logic frames run since InitBattleInfo; inside a logic frame, the number of that frame
  // (the first is 1). Paused frames do not count.
  std::int32_t LogicFrameCount = 0;
  // The text of the first error that stopped an operation of this battle inside a frame (a
  // logic frame, or an enemy's set-up when its model arrived); empty while there is none.
  std::string FirstError;
  // For tools that watch the battle; see battle_journal.h.
  BattleJournal Journal;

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
  // Keeps the first error's text in FirstError (later ones are dropped).
  void RecordError(const std::string& text);

  // Waves (battle_controller_waves.cpp). Data errors (a missing row, an entry that does not
  // parse) throw BattleDataError naming the table, the row and the field.
  //
  // Starts wave CurrentWave: resets the wave's counters and builds its timetable.
  void SpawnEnemy();
  // Fills OneWaveSpawn from the routes' groups, sorted by delay (stable), attaches the wave's
  // item to one entry when its draw succeeds, and sets StartSpawn. An item draw that succeeds
  // in a wave without spawns, or whose Items entry is blank, attaches nothing.
  void SpawnGroup();
  // Once per logic frame while StartSpawn: advances WaveTime and releases at most one due
  // spawn; an emptied timetable clears StartSpawn.
  void RepeatCheck();
  // Places one enemy at the start position of the map's Wall setting.
  void Spawn(std::int32_t monsterId, std::int32_t itemId, std::int32_t pathid);
  // Requests the monster's model; when it arrives the enemy is made, set up and appended to
  // the enemy list. A model that fails to load, or a set-up that meets a data error, leaves
  // no enemy: it counts as having left play (WaveKillCount) and runs the wave check.
  void LoadEnemy(Engine::Vector3 startpos, Engine::Vector3 endpos, std::int32_t monsterId,
                 std::int32_t itemId, std::int32_t pathId);
  // The wave check, run after an enemy has left play: with `byArrival` it fires when
  // WaveKillCount equals WaveSpawnCount, else only when both also equal WaveTotalCount. When
  // it fires it starts the next wave (raising NextWave) or, after the last, raises PassGame
  // while the crystal lives. Returns whether it fired. Scripts end a wave whose timetable is
  // empty with CheckWave(true).
  bool CheckWave(bool byArrival);

  // Kills and rewards (battle_controller_rewards.cpp). A monster or brush without a row
  // throws BattleDataError before anything is paid.
  //
  // Pays a kill (experience, gold, a boss's crystals), counts it and runs the wave check.
  // `enemy`, when given, is the unit that died (told to the journal).
  void KillByTower(std::int32_t monsterId);
  void KillByTower(std::int32_t monsterId, const EnemyAI* enemy);
  // An arrival at the crystal: pays a non-boss, damages the crystal (losing the battle when
  // it falls), counts the enemy and runs the wave check with the arrival trigger.
  void KillByCrystal(std::int32_t monsterId);
  void KillByCrystal(std::int32_t monsterId, const EnemyAI* enemy);
  // Pays a neutral tower's reward; only while the KillNeutralTower slot is set.
  void KillNeutralTowerBy(std::int32_t brushid);
  // Raises the crystal level by at most one from KillExpTotal; true when it rose. A level
  // threshold of 0 gives a full percentage (1) rather than a division by zero.
  bool GetCrystalLV();
  // Ends the battle as a surrender: CrystalDestory(3) and a pause.
  void PlayGiveUp();

  // Tower placement (battle_controller_towers.cpp). Screen points are pixels of the main
  // camera (z is ignored).
  //
  // Moves the preview to the cell or tower under `mousePosition`; false when there is none or
  // no preview.
  bool DragTower(Engine::Vector3 mousePosition);
  // The drop of a tower card: for a buildable tower, blocks the free cell under the point and
  // starts the tower's load when the crystal stays reachable (false, with every flag as it
  // was, otherwise); an item card that heals the crystal adds 5 to CrystalBlood. A tower id
  // without a row throws BattleDataError.
  bool SetTower(std::int32_t id, std::int32_t towerId, std::int32_t level, Engine::Vector3 mousePosition);
  // The tap check on the controller's own Mask.
  void CheckTowerSelect();
  // The tap check of the driver or the controller on the pointer's state this frame: `mask` is
  // the caller's mask, set for each pick ray; `controllerVariant` adds the controller's log line.
  void TapCheck(std::int32_t& mask, bool controllerVariant);
  // The same tap check on a given pointer: `down` when it went down in this frame, at screen
  // point `screenPoint`, `overUi` when over a UI element. Tools that play a player's inputs
  // call it at a chosen logic frame.
  void TapAt(bool down, Engine::Vector3 screenPoint, bool overUi, std::int32_t& mask, bool controllerVariant);
  // A floating number at screen position `position` under Trans_Crit.
  void ShowUICrit(std::int32_t number, Engine::Vector3 position);
  // Screen point (x, y) of `position` as a local point of Trans_Crit, through the camera of
  // the canvas on the object named "Canvas"; zero without Trans_Crit.
  Engine::Vector2 World2UIPosition(Engine::Vector3 position);

 private:
  // The battle is lost (reason 2, the crystal fell; 3, given up): while CrystalDestory is set,
  // the totals go to the log after `heading` and the slot is raised and cleared; the battle
  // pauses either way.
  void LoseBattle(const char* heading, std::int32_t reason);
  // A released spawn that never became an enemy leaves play.
  void LoseSpawn(const MonsterOnSpwan& spawn, std::int32_t wave, const std::string& error);
  // Counts SpawnEnemy calls, so a release can tell that its wave ended meanwhile.
  std::int32_t waveStarts_ = 0;
};

}  // namespace Battle
