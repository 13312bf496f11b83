// The logic frame allocates nothing in its steady state: once forty enemies walk their
// route (their health bars shown, their spawning and standing done), a counting operator new
// in this test binary sees no allocation across many rendered frames of the logic clock.
// Frames with a spawn, a death or a new effect (which make objects and timed actions) are not
// steady, and neither is an idle sound (it requests its clip); the test's monster has none.
#include <gtest/gtest.h>

#include "battle/battle_fixture.h"
#include "battle/field/frame_controller.h"
#include "battle/units/blood_bar.h"
#include "battle/units/enemy_ai.h"
#include "support/counting_new.h"

namespace {

struct EnemyFrameAllocationTest : BattleTest::BattleFixture {};

TEST_F(EnemyFrameAllocationTest, WalkingEnemiesAllocateNothing) {
  groups = {BattleTest::Group(10, {"1,40,0,0"})};
  Start();
  battle->SpawnEnemy();
  Frames(60);
  ASSERT_EQ(Battle::BattleData::List_Enemy.size(), 40u);
  for (const auto& enemy : Battle::BattleData::List_Enemy) {
    ASSERT_EQ(enemy->CurrentStatus, Battle::EnumEnemyStatus::Run);
    ASSERT_TRUE(enemy->BloodBar);
  }
  const float before = Battle::BattleData::List_Enemy.back()->LogicPosition.x;

  const long start = Korvel::Testing::CountedAllocations();
  for (int frame = 0; frame < 240; ++frame) battle->_FrameController->UpdateLogic(1.0f / 60.0f);
  EXPECT_EQ(Korvel::Testing::CountedAllocations() - start, 0);

  EXPECT_GT(Battle::BattleData::List_Enemy.back()->LogicPosition.x, before) << "they walked";
  EXPECT_EQ(Battle::BattleData::List_Enemy.size(), 40u) << "none arrived";
}

}  // namespace
