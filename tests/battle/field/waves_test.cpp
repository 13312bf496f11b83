// Waves and spawning: the timetable, the release of one spawn per logic frame, the wave item,
// the wave check's two triggers, and what a wave does with spawns that never become enemies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"

namespace {

using BattleTest::Group;
using Battle::BattleData;

struct WavesTest : BattleTest::BattleFixture {
  struct Release {
    std::int32_t frame;
    std::int32_t monster;
    std::int32_t path;
    std::int32_t wave;
  };
  std::vector<Release> releases;
  std::vector<std::string> entered;

  // Call it after Start and before SpawnEnemy, so that no release is missed. The handlers stay
  // subscribed through Reinstall, so a test that reinstalls has to empty the lists itself.
  void Watch() {
    battle->Journal.SpawnReleased.Add([this](const Battle::MonsterOnSpwan& spawn, std::int32_t wave) {
      releases.push_back({battle->LogicFrameCount, spawn.MonsterId, spawn.PathID, wave});
    });
    battle->Journal.EnemyEntered.Add([this](const Battle::EnemyAI& enemy, const Battle::MonsterOnSpwan&) {
      entered.push_back(enemy.UnitObj->Name());
    });
  }

  // A second route along the third row, fed by PoolB.
  void TwoRoutes() {
    // The map row is read when the battle starts, so this has to run before Start.
    mapRow.Door = {"1,1", "2,1"};
    mapRow.Path2 = {"1,3", "2,3", "3,3", "4,3", "5,3", "6,3", "7,3", "8,3"};
  }

  std::vector<std::pair<std::int32_t, float>> Timetable() const {
    std::vector<std::pair<std::int32_t, float>> out;
    // OneWaveSpawn holds the spawns still waiting, so this shows the full wave only until the
    // first release.
    for (const auto& spawn : battle->OneWaveSpawn) out.emplace_back(spawn.MonsterId, spawn.Delay);
    return out;
  }
};

TEST_F(WavesTest, TroopsBecomeOneEntryPerEnemySortedStablyByDelay) {
  // Monster 1 at 2, 3.5 and 5; monster 2 at 3.5 stays behind monster 1's equal delay.
  groups = {Group(10, {"1,3,2,1.5", "2,1,3.5,0"})};
  Start();
  battle->SpawnEnemy();
  using Entry = std::pair<std::int32_t, float>;
  // A troop entry reads monster, count, first delay and interval, so "1,3,2,1.5" gives three
  // spawns at 2, 2 + 1.5 and 2 + 3.
  EXPECT_EQ(Timetable(), (std::vector<Entry>{{1, 2.0f}, {1, 3.5f}, {2, 3.5f}, {1, 5.0f}}));
  EXPECT_EQ(battle->WaveTotalCount, 4);
  EXPECT_TRUE(battle->StartSpawn);
  EXPECT_EQ(ConsoleCount("放兵前数据重置"), 1u);
}

TEST_F(WavesTest, EntriesDueTogetherLeaveOnConsecutiveFramesInRouteOrder) {
  TwoRoutes();
  chapter.PoolB = {20};
  groups = {Group(10, {"1,1,0,0"}), Group(20, {"2,1,0,0"})};
  Start();
  Watch();
  battle->SpawnEnemy();
  // Both entries are due at 0, but a frame releases only one, so the second route waits for frame
  // 2. The third frame shows that nothing more leaves.
  Frames(3);
  ASSERT_EQ(releases.size(), 2u);
  EXPECT_EQ(releases[0].frame, 1);
  EXPECT_EQ(releases[0].path, 1);
  EXPECT_EQ(releases[1].frame, 2);
  EXPECT_EQ(releases[1].path, 2);
  // The models are loaded, so each enemy is made inside the frame that released it.
  EXPECT_EQ(entered, (std::vector<std::string>{"0", "1"}));
  EXPECT_FALSE(battle->StartSpawn);
  // The clock is back at zero although three frames have run: it is reset when the last entry has
  // left.
  EXPECT_EQ(battle->WaveTime, 0.0f);
}

TEST_F(WavesTest, AnEntryLeavesInTheFirstFrameWhoseSummedTimeReachesItsDelay) {
  struct Case {
    const char* troop;
    std::int32_t frame;
  };
  // WaveTime is a float sum of 0.033 per frame: 0.033, 0.066, 0.099, 0.132.
  Start();
  Watch();
  // Reaching the delay exactly is enough, so 0.033 leaves in frame 1. 0.05 lies between 0.033 and
  // 0.066 and leaves in frame 2. 0.1 is just missed by 0.099 and waits for frame 4.
  for (const Case& c : {Case{"1,1,0,0", 1}, Case{"1,1,0.033,0", 1}, Case{"1,1,0.05,0", 2},
                        Case{"1,1,0.1,0", 4}}) {
    SCOPED_TRACE(c.troop);
    groups = {Group(10, {c.troop})};
    // Reinstalling also starts the frame count afresh, which is why each case can expect frames
    // counted from 1.
    Reinstall();
    releases.clear();
    battle->SpawnEnemy();
    Frames(5);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].frame, c.frame);
  }
}

TEST_F(WavesTest, TheWaveItemGoesToOneEntryWhenADrawSucceeds) {
  struct Case {
    std::vector<std::string> waveItem;
    std::vector<std::string> items;
    std::string troops;
    std::vector<std::int32_t> allowed;  // empty: no entry carries an item
  };
  // A WaveItem entry reads wave and chance, and the Items entry at the same index lists the ids to
  // pick from. A chance of 1 makes every draw succeed and 0 makes every draw fail, so the outcome
  // is fixed apart from which id and which spawn are chosen.
  const Case cases[] = {
      {{"1,0"}, {"5"}, "1,4,0,1", {}},                 // every draw fails
      {{"2,1"}, {"5"}, "1,4,0,1", {}},                 // another wave's entry
      {{"1,1"}, {"5,6"}, "1,4,0,1", {5, 6}},           // one of the ids
      {{"1,1", "1,1"}, {"5", "6"}, "1,4,0,1", {6}},    // the last success wins
      {{"1,1"}, {""}, "1,4,0,1", {}},                  // an empty id list picks nothing
      {{"1,1"}, {"5"}, "1,0,0,1", {}},                 // no spawn to carry it
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waveItem.back() + " / " + c.items.back() + " / " + c.troops);
    chapter.WaveItem = c.waveItem;
    chapter.Items = c.items;
    groups = {Group(10, {c.troops})};
    Reinstall();
    battle->SpawnEnemy();
    std::vector<std::int32_t> carried;
    for (const auto& spawn : battle->OneWaveSpawn) {
      // An item id of 0 means that the spawn carries nothing.
      if (spawn.itemId != 0) carried.push_back(spawn.itemId);
    }
    if (c.allowed.empty()) {
      EXPECT_TRUE(carried.empty());
    } else {
      // Exactly one carrier is expected even when two draws succeed: the later item replaces the
      // earlier one and does not go to a second spawn.
      ASSERT_EQ(carried.size(), 1u);
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), carried[0]), c.allowed.end());
    }
  }
}

TEST_F(WavesTest, KillsRunTheWavesThenPassGameOnceAndNameEnemiesAcrossWaves) {
  chapter.WaveNum = 3;
  groups = {Group(10, {"1,1,0,0"}), Group(11, {"1,1,0,0"}), Group(12, {"1,1,0,0"})};
  Start();
  Watch();
  int passed = 0, nextWaves = 0;
  // The handler may fill the slot again while it runs; that assignment stands.
  battle->PassGame = [this, &passed] {
    ++passed;
    battle->PassGame = [] {};
  };
  battle->NextWave = [&nextWaves] { ++nextWaves; };
  // Only the first wave is started by hand; the kill at the end of each pass through the loop
  // starts the next one.
  battle->SpawnEnemy();
  for (int wave = 1; wave <= 3; ++wave) {
    Frames(1);
    ASSERT_EQ(entered.size(), static_cast<std::size_t>(wave));
    EXPECT_EQ(battle->CurrentWave, wave);
    // Each wave has a single enemy, so this kill ends it. The first two kills raise NextWave and
    // the third raises PassGame.
    Enemy(entered.back())->ChangeHp(100);
  }
  EXPECT_EQ(entered, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(nextWaves, 2);
  EXPECT_EQ(passed, 1);
  // The slot would be empty here if it were cleared after the handler returned, as that would wipe
  // out what the handler assigned.
  EXPECT_TRUE(battle->PassGame) << "the handler's own assignment";
  EXPECT_EQ(battle->CurrentWave, 3) << "set back to WaveNum";
  EXPECT_FALSE(battle->PauseGame) << "a win does not pause";
}

TEST_F(WavesTest, AnArrivalStartsTheNextWaveAndDropsTheOldWavesPendingSpawns) {
  chapter.WaveNum = 2;
  monsters.push_back(BattleTest::Walker(3));
  // Fast enough to reach the crystal within the 30 frames below, about 1 s of game time. Wave 2
  // has its first spawn at 50 s, so nothing of it can have left by then.
  monsters.back().MoveSpeed = 1000;
  groups = {Group(10, {"3,1,0,0", "1,1,100,0"}), Group(11, {"1,2,50,1"})};
  Start();
  Watch();
  battle->SpawnEnemy();
  Frames(30);
  EXPECT_EQ(battle->CrystalBlood, 19);
  EXPECT_EQ(battle->CurrentWave, 2);
  ASSERT_EQ(releases.size(), 1u);
  using Entry = std::pair<std::int32_t, float>;
  EXPECT_EQ(Timetable(), (std::vector<Entry>{{1, 50.0f}, {1, 51.0f}})) << "wave 1's entry at 100 s is gone";
  // The count starts again with the new wave: the walker released in wave 1 is not carried over.
  EXPECT_EQ(battle->WaveSpawnCount, 0);
}

TEST_F(WavesTest, ASpawnWhoseModelFailsLeavesPlaySoTheWaveEnds) {
  chapter.WaveNum = 2;
  monsters.push_back(BattleTest::Walker(4));
  monsters.back().Model = "no-such-model";
  groups = {Group(10, {"4,1,0,0"}), Group(11, {"1,1,5,0"})};
  Start();
  std::vector<std::string> lost;
  battle->Journal.EnemyLost.Add([&lost](const Battle::MonsterOnSpwan& spawn, std::int32_t, const std::string&) {
    lost.push_back(std::to_string(spawn.MonsterId));
  });
  battle->SpawnEnemy();
  // The logic frame releases the spawn and only asks for its model; the answer comes with a
  // rendered frame. Wave 2 has its spawn at 5 s, so it does not interfere.
  Frames(1);
  Render(1);  // the failed request completes in the next rendered frame
  EXPECT_EQ(lost, (std::vector<std::string>{"4"}));
  EXPECT_EQ(battle->CurrentWave, 2) << "the lost spawn counted as having left play";
  EXPECT_TRUE(battle->FirstError.empty()) << "a missing model is not a data error";
  EXPECT_TRUE(BattleData::List_Enemy.empty());
}

TEST_F(WavesTest, ASpawnLostAtOnceKeepsTheNextWavesTimetableWhole) {
  chapter.WaveNum = 2;
  monsters.push_back(BattleTest::Walker(4));
  monsters.back().BloodBarOffsetPos = {};  // its set-up fails when its (loaded) model arrives
  groups = {Group(10, {"4,1,0,0"}), Group(11, {"1,2,5,1"})};
  Start();
  battle->SpawnEnemy();
  // The set-up fails inside the very frame that releases the spawn, so wave 2 fills the timetable
  // while that release is still running. Removing the released entry afterwards would take one of
  // wave 2's two spawns instead.
  Frames(1);
  EXPECT_EQ(battle->CurrentWave, 2);
  EXPECT_EQ(battle->OneWaveSpawn.size(), 2u) << "the release took its own entry, not the new wave's";
  EXPECT_TRUE(battle->StartSpawn);
}

TEST_F(WavesTest, ASetUpThatMeetsADataErrorLeavesPlayAndIsRecorded) {
  chapter.WaveDifficult = {1};  // wave 1 reads entry 1
  groups = {Group(10, {"1,1,0,0"})};
  Start();
  battle->SpawnEnemy();
  Frames(1);
  // A data error met during a frame is not thrown to the caller but kept in FirstError, and the
  // spawn counts as having left play.
  EXPECT_NE(battle->FirstError.find("CheckpointDefine 1: WaveDifficult has 1 entries"), std::string::npos)
      << battle->FirstError;
  EXPECT_EQ(battle->WaveKillCount, 1);
  EXPECT_TRUE(BattleData::List_Enemy.empty());
  Render(1);
  EXPECT_EQ(map->EnemyPoint->ChildCount(), 0u) << "the clone is released";
}

TEST_F(WavesTest, DataErrorsNameTheTableTheRowAndTheField) {
  struct Case {
    std::vector<std::string> troops;
    std::vector<std::string> waveItem;
    std::vector<std::string> items;
    std::vector<std::int32_t> poolA;
    const char* message;
  };
  // Each case spoils one field and keeps valid whatever is read before it, so the message can only
  // come from that field.
  const Case cases[] = {
      {{"1,2,3"}, {}, {}, {10}, "EnemyGroupDefine 10: Troops entry \"1,2,3\": 4 parts expected"},
      {{"1,2,x,1"}, {}, {}, {10}, "EnemyGroupDefine 10: Troops entry \"1,2,x,1\": \"x\" is not a number"},
      {{"1,1,0,0"}, {"1"}, {}, {10}, "CheckpointDefine 1: WaveItem entry \"1\": 2 parts expected"},
      {{"1,1,0,0"}, {"1,often"}, {}, {10}, "CheckpointDefine 1: WaveItem entry \"1,often\": \"often\" is not a number"},
      {{"1,1,0,0"}, {"1,1"}, {}, {10}, "CheckpointDefine 1: Items has 0 entries; entry 0 is needed"},
      {{"1,1,0,0"}, {"1,1"}, {"5,x"}, {10}, "CheckpointDefine 1: Items entry \"5,x\": \"x\" is not an integer"},
      {{"1,1,0,0"}, {}, {}, {}, "CheckpointDefine 1: PoolA has 0 entries; entry 0 is needed"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    groups = {Group(10, c.troops)};
    chapter.WaveItem = c.waveItem;
    chapter.Items = c.items;
    chapter.PoolA = c.poolA;
    // The old guard has to go first. Assigning over it would build and install the new tables and
    // only then destroy the old guard, whose destructor sets the instance to null.
    tables.reset();
    tables = std::make_unique<BattleTest::InstalledTables>(MakeTables());
    try {
      // Here the error reaches the caller, because the tables are read while the wave is being set
      // up and not in a later frame.
      battle->SpawnEnemy();
      ADD_FAILURE() << "no error";
    } catch (const Battle::BattleDataError& error) {
      // The whole text is compared, so table, row, field and the offending entry must all be named
      // as written.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

}  // namespace
