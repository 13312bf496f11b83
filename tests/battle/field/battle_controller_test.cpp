/*
 * Checks how InitBattleInfo turns a chapter's rows and the map's routes into the gold, experience
 * and crystal shares of a kill, and how it stops on faulty data. The fixture holds a fresh world,
 * a map component and a controller; a test installs tables, adds routes to the map and then calls
 * InitBattleInfo. Both must be in place before that call, because the shares divide the chapter's
 * rewards by sums taken over every wave of every route. The controller is never handed the map, so
 * the map has to be the current MapController::Instance.
 */
#include "battle/field/battle_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "battle/field/battle_test_support.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_fixture.h"
#include "battle/field/table_text.h"
#include "engine/scene_object.h"

namespace {

using BattleTest::Group;
using BattleTest::Monster;

struct InitBattleInfoTest : ::testing::Test {
  // Declared first so that the world exists before the controller is made and is destroyed after
  // it.
  BattleTest::BattleWorld world;
  Battle::MapController* map = nullptr;
  std::shared_ptr<Battle::BattleController> battle = std::make_shared<Battle::BattleController>();

  void SetUp() override {
    map = Engine::SceneObject::Create("map")->AddComponent<Battle::MapController>().Get();
    ASSERT_EQ(Battle::MapController::Instance.Get(), map);
  }

  // Pool numbers 1, 2 and 3 select PoolA, PoolB and PoolC. Routes are appended, never replaced,
  // and a repeated number makes a second route whose enemies count again.
  void Routes(std::initializer_list<std::int32_t> pools) {
    for (std::int32_t pool : pools) {
      auto route = std::make_shared<RouteInfo>();
      route->PathId = route->EnemyPoolId = pool;
      map->PathInfoList.push_back(route);
    }
  }

  // Chapter 7: two waves; PoolA = {10, 11}, PoolB = {12, 99 (no such group)}, PoolC = {13, 13}.
  static std::unique_ptr<table::Config> Tables(std::int32_t waveGem) {
    auto tables = std::make_unique<table::Config>();
    table::CheckpointDefine chapter;
    chapter.Id = 7;
    chapter.WaveNum = 2;
    chapter.MaxLv = 4;
    chapter.CrystalBlood = 20;
    chapter.PoolA = {10, 11};
    // Group 99 has no row. Such a wave adds nothing to the sums and is not an error, unlike a pool
    // with fewer entries than WaveNum.
    chapter.PoolB = {12, 99};
    chapter.PoolC = {13, 13};
    chapter.WaveGold = 300;
    chapter.WaveExp = 150;
    chapter.WaveGem = waveGem;
    tables->Add(chapter);
    tables->Add(Monster(1, false, 5, 2));
    tables->Add(Monster(2, true, 20, 10));
    tables->Add(Group(10, {"1,4,0,1"}));
    tables->Add(Group(11, {"1,2,0,1", "2,1,3,0"}));
    tables->Add(Group(12, {"2,1,0,0"}));
    // A troop starts with the monster id and the count. The fifth part of the second troop is
    // ignored, and its one monster still counts.
    tables->Add(Group(13, {"2,1,0,0", "1,1,0,0,extra"}));
    return tables;
  }
};

TEST_F(InitBattleInfoTest, CountsEveryWaveOfEveryRouteAndSetsTheShares) {
  BattleTest::InstalledTables tables(Tables(10));
  Routes({1, 2, 3});
  // These three are set to leftovers of an earlier battle, to tell what InitBattleInfo resets (the
  // pause and the items) from what it keeps (enemyNum).
  battle->enemyNum = 5;
  battle->PauseGame = true;
  battle->GetItems[3] = 1;
  battle->InitBattleInfo(7);
  // Monsters: 1 x(4 + 2 + 1 + 1) = 8 of gold 5 / exp 2; bosses: wave 1 on B and C, wave 2 on A
  // and C = 4 of gold 20 / exp 10.
  EXPECT_FLOAT_EQ(battle->GoldEach, 300.0f / (8 * 5 + 4 * 20));
  // The sums are 8 * 2 + 4 * 10 = 56 for experience and 8 * 5 + 4 * 20 = 120 for gold, which makes
  // the gold share 2.5.
  EXPECT_FLOAT_EQ(battle->ExpEach, 150.0f / (8 * 2 + 4 * 10));
  EXPECT_EQ(battle->CrystalEach, 2.0f);  // 10 / 4 truncated
  EXPECT_EQ(battle->CrystalBlood, 20);
  EXPECT_EQ(battle->CurrentCrystalLevel, 1);
  EXPECT_EQ(battle->MaxCrystalLevel, 4);
  EXPECT_EQ(battle->CurrentWave, 1);
  EXPECT_EQ(battle->ChapterId, 7);
  EXPECT_TRUE(battle->IsWorking);
  EXPECT_FALSE(battle->PauseGame);
  EXPECT_TRUE(battle->GetItems.Empty());
  EXPECT_EQ(battle->enemyNum, 5) << "the running enemy number is not reset";
  EXPECT_TRUE(battle->CritNum);
  ASSERT_TRUE(battle->_FrameController);
  EXPECT_EQ(battle->_FrameController->CallUnit.lock(), battle);

  // The slot holds the controller weakly: a copy called once it is gone does nothing.
  const auto crit = battle->CritNum;
  const std::weak_ptr<Battle::BattleController> held = battle;
  // This must be the last owner. If the slot or the frame controller held the battle strongly, the
  // weak pointer would not expire.
  battle.reset();
  EXPECT_TRUE(held.expired());
  crit(3, Engine::Vector3::zero());
}

TEST_F(InitBattleInfoTest, BossShareIsTruncatedAndZeroWithoutBosses) {
  struct Case {
    // Route A meets its boss in wave 2 and route B in wave 1, so {1, 2, 2} has three bosses and 10
    // / 3 is cut to 3.
    std::initializer_list<std::int32_t> pools;
    std::int32_t waveGem;
    float crystalEach;
  };
  // Route A alone has one boss; A + B + B (PoolB's boss counted twice) has three.
  for (const Case& c : {Case{{1, 2, 2}, 10, 3.0f}, Case{{1}, 10, 10.0f}, Case{{}, 10, 0.0f}}) {
    BattleTest::InstalledTables tables(Tables(c.waveGem));
    // The map outlives each round and Routes only appends, so the routes of the previous case have
    // to go first.
    map->PathInfoList.clear();
    Routes(c.pools);
    battle->InitBattleInfo(7);
    EXPECT_EQ(battle->CrystalEach, c.crystalEach);
  }
}

// Without routes the gold and experience sums are 0: the shares are 0, not infinite.
TEST_F(InitBattleInfoTest, ZeroSumsGiveZeroSharesInsteadOfInfinity) {
  BattleTest::InstalledTables tables(Tables(10));
  battle->InitBattleInfo(7);
  EXPECT_EQ(battle->GoldEach, 0.0f);
  EXPECT_EQ(battle->ExpEach, 0.0f);
  EXPECT_EQ(battle->CrystalEach, 0.0f);
  EXPECT_FALSE(std::isnan(battle->KillGoldTotal + battle->GoldEach * 5));
}

TEST_F(InitBattleInfoTest, DataErrorsStopWithAnErrorKeepingWhatWasSet) {
  struct Case {
    const char* what;
    std::function<void(table::Config&)> damage;
    std::int32_t chapter;
  };
  // Each edit changes a row in place and then rebuilds the indexes. The first case leaves the
  // tables whole and asks for chapter 8, which has no row.
  const Case cases[] = {
      {"missing chapter", [](table::Config&) {}, 8},
      {"pool shorter than the waves", [](table::Config& t) { t.Checkpoint[0].PoolA = {10}; t.BuildIndexes(); }, 7},
      {"troop with one part", [](table::Config& t) { t.EnemyGroup[0].Troops = {"1"}; t.BuildIndexes(); }, 7},
      {"troop not a number", [](table::Config& t) { t.EnemyGroup[0].Troops = {"x,2"}; t.BuildIndexes(); }, 7},
      {"monster without a row", [](table::Config& t) { t.EnemyGroup[0].Troops = {"5,2"}; t.BuildIndexes(); }, 7},
  };
  // Route A alone is enough: its first wave reads group 10, the row at EnemyGroup[0] that the
  // troop cases damage.
  Routes({1});
  for (const Case& c : cases) {
    auto set = Tables(10);
    c.damage(*set);
    BattleTest::InstalledTables tables(std::move(set));
    // The controller is shared by all cases, so both values are put back to ones that a run would
    // visibly change.
    battle->CrystalBlood = -1;
    battle->IsWorking = false;
    EXPECT_THROW(battle->InitBattleInfo(c.chapter), Battle::BattleDataError) << c.what;
    EXPECT_FALSE(battle->IsWorking) << c.what;
    // With a chapter row, CrystalBlood is copied before the waves are read, so it is 20 despite
    // the error. Without a row the call fails earlier.
    if (c.chapter == 7) {
      EXPECT_EQ(battle->CrystalBlood, 20) << c.what << ": set before the fault";
    }
  }
}

}  // namespace
