// The logic frame with towers and their bullets allocates nothing in its steady state: while
// enemies walk past a turning tower, a magic tower and an arcing one, every logic frame in
// which nothing is spawned, no attack starts, no bullet is made, nothing is hit and nothing
// dies or arrives sees no allocation from a counting operator new in this test binary. The
// frames that do one of those (they make objects, timed actions or effects), and the frames in
// which a new enemy still stands before it walks or a dead one has not left yet, are counted
// apart, and
// there must be steady frames with bullets in flight, or the test would prove nothing.
#include <gtest/gtest.h>

#include "battle/field/frame_controller.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_fixture.h"
#include "support/counting_new.h"

namespace {

struct TowerFrameAllocationTest : BattleTest::TowerFixture {};

TEST_F(TowerFrameAllocationTest, SteadyFramesWithTowersAndBulletsAllocateNothing) {
  monsters[0].HP = 400;
  groups = {BattleTest::Group(10, {"1,30,0,0.3"})};
  StartTowers();
  ASSERT_TRUE(Place(201, 3, 2));
  ASSERT_TRUE(Place(202, 6, 2));
  ASSERT_TRUE(Place(203, 4, 3));
  bool busy = false;
  // A new enemy stands for four logic frames, queueing its walk: those frames are its spawn's.
  int standing = 0;
  Battle::BattleJournal& journal = battle->Journal;
  journal.SpawnReleased.Add([&busy, &standing](const Battle::MonsterOnSpwan&, std::int32_t) {
    busy = true;
    standing = 5;
  });
  journal.Shot.Add([&busy](const Battle::TowerAI&, std::int32_t) { busy = true; });
  journal.Hit.Add([&busy](const Battle::TowerAI*, const Battle::EnemyAI&, float, bool, float) { busy = true; });
  journal.EnemyKilled.Add([&busy](const Battle::EnemyAI*, std::int32_t) { busy = true; });
  journal.EnemyArrived.Add([&busy](const Battle::EnemyAI*, std::int32_t, std::int32_t, std::int32_t) { busy = true; });
  journal.BuffGiven.Add([&busy](const Battle::TowerAI&, const Battle::EnemyAI&, std::int32_t) { busy = true; });
  battle->SpawnEnemy();
  // Warm-up: every list and buffer reaches its working size.
  for (int frame = 0; frame < 200; ++frame) battle->FrameUpdateLogic();

  int steady = 0;
  int steadyWithBullets = 0;
  int busyFrames = 0;
  std::vector<bool> shooting;
  for (int frame = 0; frame < 600; ++frame) {
    bool attackStarts = false;
    std::size_t towers = Battle::BattleData::List_Tower.size();
    bool before[8] = {};
    for (std::size_t i = 0; i < towers && i < 8; ++i) before[i] = Battle::BattleData::List_Tower[i]->IsShoot;
    busy = false;
    const auto dying = [] {
      for (const auto& enemy : Battle::BattleData::List_Enemy) {
        if (enemy && enemy->CurrentStatus == Battle::EnumEnemyStatus::Death) return true;
      }
      return false;
    };
    // A death runs over several frames, until the dead enemy leaves the list.
    const bool deathBefore = dying();
    const bool bullets = !Battle::BattleData::List_Bullet.empty();
    const long start = Korvel::Testing::CountedAllocations();
    battle->FrameUpdateLogic();
    const long made = Korvel::Testing::CountedAllocations() - start;
    for (std::size_t i = 0; i < towers && i < 8; ++i) {
      attackStarts = attackStarts || (!before[i] && Battle::BattleData::List_Tower[i]->IsShoot);
    }
    const bool settling = standing > 0 || deathBefore || dying();
    if (standing > 0) standing -= 1;
    if (busy || attackStarts || settling) {
      busyFrames += 1;
      continue;
    }
    steady += 1;
    if (bullets) steadyWithBullets += 1;
    EXPECT_EQ(made, 0) << "steady logic frame " << frame;
  }
  EXPECT_GT(steady, 50);
  EXPECT_GT(steadyWithBullets, 20) << "bullets in flight";
  EXPECT_GT(busyFrames, 20) << "the towers fought";
}

}  // namespace
