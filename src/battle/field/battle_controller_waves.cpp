// Waves and spawning: the wave's timetable from the routes' enemy groups, its item, the
// release of one due spawn per logic frame, the enemy's creation when its model arrives, and
// the wave check that the kill rules run.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "assets/addressable_manager.h"
#include "base/text.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/group_info.h"
#include "battle/field/map_controller.h"
#include "battle/field/route_pool.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "engine/console.h"
#include "table/config.h"

namespace Battle {
namespace {

// Runs a wave from table rows to living enemies. SpawnEnemy resets the counters and SpawnGroup
// builds a timetable sorted by time; RepeatCheck then releases at most one due entry per call
// through Spawn and LoadEnemy, which creates the enemy once its model has loaded. Kills, arrivals
// and failed spawns all raise WaveKillCount and call CheckWave, which starts the next wave or ends
// the chapter. The counters must therefore account for every released entry, and since a load may
// complete at once, a new wave can begin in the middle of a release.
struct WallPlacement {
  Engine::Vector3 start;
  Engine::Vector3 end;
};

// Where spawned enemies are created, by MapDefine.Wall, before they step onto their route.
WallPlacement PlacementOf(std::int32_t wall) {
  if (wall == 1) return {{34, 0, 60}, {34, 0, -155}};
  if (wall == 2) return {{52, 0, 60}, {43, 0, -180}};
  if (wall >= 3) return {{52, 0, 60}, {52, 0, -210}};
  return {{0, 0, 0}, {0, 0, 0}};
}

// Throws instead of returning null, so callers can use the map without a check. LoadEnemy's
// callback catches this and counts the spawn as lost.
MapController& RequireMap() {
  MapController* map = MapController::Instance.Get();
  if (map == nullptr) throw std::logic_error("the battle needs a loaded MapController");
  return *map;
}

}  // namespace

void BattleController::SpawnEnemy() {
  Engine::Console::Log("放兵前数据重置");
  WaveKillCount = 0;
  WaveSpawnCount = 0;
  WaveTotalCount = 0;
  WaveTime = 0;
  // Counts wave starts and not wave numbers, so RepeatCheck can tell that a new wave began during
  // a release.
  waveStarts_ += 1;
  Journal.WaveStarted(CurrentWave);
  SpawnGroup();
}

// Builds the timetable for CurrentWave from each route's enemy group, then draws the wave's item.
// Bad table data throws, so StartSpawn is not switched on by a timetable left half built.
void BattleController::SpawnGroup() {
  OneWaveSpawn.clear();
  const table::Config& tables = BattleTables();
  const table::CheckpointDefine& checkpoint =
      RequireRow(tables.GetCheckpointById(ChapterId), "CheckpointDefine", ChapterId);
  std::int32_t total = 0;
  for (const std::shared_ptr<RouteInfo>& route : RequireMap().PathInfoList) {
    const std::int32_t groupId = WaveGroupId(checkpoint, *route, CurrentWave);
    const table::EnemyGroupDefine* group = tables.GetEnemyGroupById(groupId);
    // A route without a group for this wave sends nothing, which is not treated as an error.
    if (group == nullptr) continue;
    const std::string field = RowField("EnemyGroupDefine", groupId, "Troops");
    for (const std::string& troop : group->Troops) {
      const GroupInfo info = GroupInfo::Parse(troop, field);
      for (std::int32_t k = 0; k < info.Count; ++k) {
        OneWaveSpawn.push_back(
            {info.MonsterId, info.Delay + info.RepeatTime * static_cast<float>(k), 0, route->PathId});
      }
      // A negative Count adds no entries in the loop above, so it must not lower the total either;
      // otherwise WaveTotalCount would differ from the number of entries.
      total += std::max(info.Count, 0);
    }
  }
  WaveTotalCount = total;
  // The stable sort keeps entries with equal Delay in route and troop order, so the release order
  // is the same on each run.
  std::stable_sort(OneWaveSpawn.begin(), OneWaveSpawn.end(),
                   [](const MonsterOnSpwan& a, const MonsterOnSpwan& b) { return a.Delay < b.Delay; });

  // Every entry of this wave draws; the last that succeeds names the wave's item list.
  std::optional<std::size_t> won;
  const std::string waveItemField = RowField("CheckpointDefine", ChapterId, "WaveItem");
  for (std::size_t index = 0; index < checkpoint.WaveItem.size(); ++index) {
    const std::string& entry = checkpoint.WaveItem[index];
    const std::vector<std::string> parts = Korvel::Split(entry, ',');
    if (parts.size() < 2) {
      throw BattleDataError(Korvel::Format("{0} entry \"{1}\": 2 parts expected", waveItemField, entry));
    }
    const std::int32_t wave = ParseTableInt(parts[0], waveItemField, entry);
    const float chance = ParseTableFloat(parts[1], waveItemField, entry);
    // The entry is parsed before this test, so a malformed one is reported even when it belongs to
    // another wave. Entries for other waves do not use up a random draw.
    if (wave != CurrentWave) continue;
    if (BattleData::OutcomeRandom.Value() < chance) won = index;
  }
  if (won) {
    const std::string itemsField = RowField("CheckpointDefine", ChapterId, "Items");
    // Items is read at the same index as WaveItem: if entries 4 and 5 both belong to this wave and
    // both succeed, the list at index 5 is used.
    const std::vector<std::int32_t> ids =
        ParseTableIntList(RequireAt(checkpoint.Items, *won, itemsField), itemsField);
    // An empty list, or a wave without spawns, has nothing to pick from.
    if (!ids.empty() && !OneWaveSpawn.empty()) {
      const std::int32_t id = ids[static_cast<std::size_t>(
          BattleData::OutcomeRandom.Range(0, static_cast<int>(ids.size())))];
      OneWaveSpawn[static_cast<std::size_t>(
                       BattleData::OutcomeRandom.Range(0, static_cast<int>(OneWaveSpawn.size())))]
          .itemId = id;
    }
  }
  StartSpawn = true;
}

// Advances the wave clock by one fixed step and releases at most one entry. Two entries due at the
// same moment leave on consecutive calls. The list is sorted, so looking at the front is enough.
void BattleController::RepeatCheck() {
  if (PauseGame || !StartSpawn) return;
  WaveTime += BattleData::FixFrameLen;
  if (OneWaveSpawn.empty() || OneWaveSpawn.front().Delay > WaveTime) return;
  // Taken off the list before it is placed: a model that arrives at once may end the wave
  // and start the next one, whose timetable must not lose an entry for it.
  const MonsterOnSpwan next = OneWaveSpawn.front();
  OneWaveSpawn.erase(OneWaveSpawn.begin());
  const std::int32_t starts = waveStarts_;
  // Raised before the spawn, because a spawn that fails at once leads to CheckWave, which compares
  // kills with this count.
  WaveSpawnCount += 1;
  Journal.SpawnReleased(next, CurrentWave);
  try {
    Spawn(next.MonsterId, next.itemId, next.PathID);
  } catch (const std::exception& error) {
    // Released and counted, so it must leave play, or the wave would wait for it for ever.
    LoseSpawn(next, CurrentWave, error.what());
    // Passed on after the bookkeeping, so the caller still learns of the error while the wave can
    // go on.
    throw;
  }
  // If a new wave began during Spawn, WaveTime and StartSpawn already belong to it and must not be
  // reset, even when its own timetable is empty.
  if (starts == waveStarts_ && OneWaveSpawn.empty()) {
    WaveTime = 0;
    StartSpawn = false;
  }
}

// Follows the chapter to its map and the map to its Wall value to find the start and end points. A
// missing row throws, and RepeatCheck then counts the spawn as lost.
void BattleController::Spawn(std::int32_t monsterId, std::int32_t itemId, std::int32_t pathid) {
  const table::Config& tables = BattleTables();
  const std::int32_t mapId =
      RequireRow(tables.GetCheckpointById(ChapterId), "CheckpointDefine", ChapterId).MapId;
  const WallPlacement placement =
      PlacementOf(RequireRow(tables.GetMapById(mapId), "MapDefine", mapId).Wall);
  LoadEnemy(placement.start, placement.end, monsterId, itemId, pathid);
}

// Only the lookup of the monster's row can fail in the caller's hands; whatever goes wrong once
// the load completes is caught in the callback and ends in LoseSpawn. The callback holds the
// controller weakly, so a load does not prolong a finished battle.
void BattleController::LoadEnemy(Engine::Vector3 startpos, Engine::Vector3 endpos,
                                 std::int32_t monsterId, std::int32_t itemId, std::int32_t pathId) {
  const table::MonsterDefine& define =
      RequireRow(BattleTables().GetMonsterById(monsterId), "MonsterDefine", monsterId);
  // The wave that released it, for the journal; its health reads the wave of its arrival.
  const std::int32_t wave = CurrentWave;
  AddressableManager::LoadAssetAsync(define.Model).Completed().Add(
      weak_from_this(), [startpos, endpos, monsterId, itemId, pathId, wave](
                            BattleController& self, const AddressableManager::TemplateHandle& handle) {
        // Rebuilt for the journal from the captured values. Its Delay is 0 because the scheduled
        // time is not passed to this method.
        const MonsterOnSpwan spawn{monsterId, 0, itemId, pathId};
        Engine::Ref<Engine::SceneObject> object;
        std::shared_ptr<EnemyAI> enemy;
        try {
          const Engine::ObjectTemplate& model = RequireTemplate(handle);
          MapController& map = RequireMap();
          Engine::Transform* root = map.EnemyPoint.Get();
          if (root == nullptr) throw std::logic_error("MapController has no EnemyPoint");
          object = CloneTemplate(model, root);
          object->transform().SetLocalPosition(startpos);
          object->SetName(std::to_string(self.enemyNum));
          object->SetActive(false);
          enemy = std::make_shared<EnemyAI>();
          enemy->EnemyNum = self.enemyNum;
          enemy->SpawnWave = wave;
          enemy->LogicPosition = startpos;
          if (!enemy->DoNotMove) enemy->LastPosition = startpos;
          const table::Config& tables = BattleTables();
          const table::MonsterDefine& monster =
              RequireRow(tables.GetMonsterById(monsterId), "MonsterDefine", monsterId);
          const table::CheckpointDefine& chapter =
              RequireRow(tables.GetCheckpointById(self.ChapterId), "CheckpointDefine", self.ChapterId);
          // Read at CurrentWave counted from 0, as the tables are written for it.
          const float difficulty = static_cast<float>(
              RequireAt(chapter.WaveDifficult, static_cast<std::size_t>(self.CurrentWave),
                        RowField("CheckpointDefine", self.ChapterId, "WaveDifficult")));
          enemy->InitEnemy(object, startpos, endpos, monster.MoveSpeed, monster.HP * difficulty,
                           monsterId, itemId, pathId);
        } catch (const std::exception& error) {
          // The failure may have come before the clone was made, in which case the reference is
          // still empty here.
          ReleaseObject(object);
          // Only errors in the table data are recorded on the controller; other failures are just
          // logged and journalled by LoseSpawn.
          if (dynamic_cast<const BattleDataError*>(&error) != nullptr) self.RecordError(error.what());
          self.LoseSpawn(spawn, wave, error.what());
          return;
        }
        // The enemy joins the list only after InitEnemy has succeeded, so the list never receives
        // a half-built one from here. The number advances only now, so a failed spawn leaves no
        // gap and the next enemy takes the same number.
        BattleData::List_Enemy.push_back(enemy);
        self.enemyNum += 1;
        self.Journal.EnemyEntered(*enemy, spawn);
      });
}

// Counts a spawn that could not be made as gone, without reward or damage to the crystal. The
// count rises before the check, which may start the next wave at once.
void BattleController::LoseSpawn(const MonsterOnSpwan& spawn, std::int32_t wave,
                                 const std::string& error) {
  Engine::Console::Error(Korvel::Format("monster {0} on route {1} left play unmade: {2}",
                                        spawn.MonsterId, spawn.PathID, error));
  WaveKillCount += 1;
  Journal.EnemyLost(spawn, wave, error);
  CheckWave(false);
}

// Decides whether the wave is over, and returns true if it was. With 10 monsters in total, 4
// released and 4 gone, a tower kill does not end the wave but an arrival does. With all 10
// released and gone, either one does.
bool BattleController::CheckWave(bool byArrival) {
  const bool fires = WaveKillCount == WaveSpawnCount && (byArrival || WaveKillCount == WaveTotalCount);
  if (!fires) return false;
  CurrentWave += 1;
  const table::CheckpointDefine& checkpoint =
      RequireRow(BattleTables().GetCheckpointById(ChapterId), "CheckpointDefine", ChapterId);
  // With a WaveNum of 5, finishing wave 5 raises CurrentWave to 6 and this sets it back to 5, so
  // later table lookups stay on the last wave.
  if (CurrentWave > checkpoint.WaveNum) {
    CurrentWave = checkpoint.WaveNum;
    if (PassGame && CrystalBlood > 0) {
      // Moved out and emptied before the call, so passing is reported once and the callback may
      // assign PassGame anew for another battle.
      const auto raise = std::move(PassGame);
      PassGame = nullptr;
      raise();
    }
    return true;
  }
  // Started before NextWave is raised, so the listener sees the new wave's number, timetable and
  // reset counters.
  SpawnEnemy();
  if (NextWave) NextWave();
  return true;
}

}  // namespace Battle
