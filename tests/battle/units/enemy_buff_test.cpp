/*
 * Drives an enemy's buff holder with logic frames and checks slows, stuns and burns against the
 * enemy's speed, health, status and position. Walking comes first in each test: it spawns one
 * enemy and fills the shared enemy and buffs members. The test then adds buffs and steps frames,
 * or calls the holder's update itself. Expiry is pinned to a single frame by looking just before
 * and just after the count that FramesOf gives. Some tests write the holder's count fields
 * directly, so no tower has to be placed.
 */
#include "battle/units/enemy_buff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/monster_move_agent.h"

namespace {

using Battle::BattleData;
using Battle::EnumBuffType;
using Battle::EnumEnemyStatus;

constexpr std::int32_t kSlow = static_cast<std::int32_t>(EnumBuffType::SlowDown);
constexpr std::int32_t kStun = static_cast<std::int32_t>(EnumBuffType::Dizzy);
constexpr std::int32_t kBurn = static_cast<std::int32_t>(EnumBuffType::Burn);
constexpr std::int32_t kTower = 100;  // damage 40 at level 1

// Logic frames of 0.033 s a buff of `seconds` lasts: the first frame whose summed time
// reaches it ends it.
int FramesOf(float seconds) {
  // Counts by repeated float subtraction, not by a division, so the result carries the rounding of
  // a countdown run frame by frame. 1 s gives 31, since 30 steps come to about 0.99; 2 s gives 61,
  // 4 s gives 122 and 8 s gives 243.
  float left = seconds;
  int frames = 0;
  while (left > 0) {
    left -= 0.033f;
    ++frames;
  }
  return frames;
}

struct EnemyBuffTest : BattleTest::BattleFixture {
  std::shared_ptr<Battle::EnemyAI> enemy;
  // Borrowed from the enemy's BuffCtr, so it is valid only while that enemy keeps its holder.
  Battle::EnemyBuff* buffs = nullptr;

  // One walker of 1000 health, walking, the switches to Run its standing queued all spent.
  void Walking() {
    enemy = SpawnOne(1, 10, 1000);
    ASSERT_TRUE(enemy);
    buffs = enemy->BuffCtr.get();
    ASSERT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Run);
  }
};

TEST_F(EnemyBuffTest, ASecondSlowReplacesTheFirstAndTheTableSpeedComesBack) {
  Walking();
  buffs->AddBuff(kSlow, 2, 0, kTower, 1, 1);
  Frames(1);
  EXPECT_FLOAT_EQ(enemy->agent->speed, 8.0f) << "count 1: 0.8 of the table speed";
  Frames(30);
  buffs->SlowDownBuffCount = 3;
  buffs->AddBuff(kSlow, 2, 0, kTower, 2, 1);
  EXPECT_FLOAT_EQ(buffs->SlowDownBuff->Time, 2.0f) << "the full time again";
  Frames(1);
  EXPECT_FLOAT_EQ(enemy->agent->speed, 6.0f);
  // One frame has run since the refresh, so 61 - 2 = 59 more make 60, the last at which the slow
  // still holds. The next frame is the 61st and ends it.
  Frames(FramesOf(2.0f) - 2);
  EXPECT_TRUE(buffs->SlowDownBuff);
  Frames(1);
  EXPECT_FALSE(buffs->SlowDownBuff);
  EXPECT_FLOAT_EQ(enemy->agent->speed, 10.0f);
}

TEST_F(EnemyBuffTest, TheBuffTimeCountLengthensSlowsAndStunsInLogicFrames) {
  Walking();
  buffs->TimeBuffCount = 2;
  buffs->AddBuff(kSlow, 2, 0, kTower, 1, 1);
  buffs->AddBuff(kStun, 1, 0, kTower, 1, 1);
  // At count 2 both times come out fourfold: 2 s becomes 8 s and 1 s becomes 4 s. The frames below
  // add up: 121 + 1 end the stun at 122, and 120 + 1 more end the slow at 243.
  EXPECT_FLOAT_EQ(buffs->SlowDownBuff->Time, 8.0f);
  EXPECT_FLOAT_EQ(buffs->DizzyBuff->Time, 4.0f);
  Frames(FramesOf(4.0f) - 1);
  EXPECT_TRUE(buffs->DizzyBuff);
  Frames(1);
  EXPECT_FALSE(buffs->DizzyBuff);
  Frames(FramesOf(8.0f) - FramesOf(4.0f) - 1);
  EXPECT_TRUE(buffs->SlowDownBuff);
  Frames(1);
  EXPECT_FALSE(buffs->SlowDownBuff);
}

TEST_F(EnemyBuffTest, BurnsTickPerSourceTowerWithTheHoldersLatestCount) {
  Walking();
  buffs->AddBuff(kBurn, 2, 0, kTower, 1, 1);
  Frames(1);
  EXPECT_FLOAT_EQ(enemy->Blood, 1000 - 0.075f * 40) << "a new burn ticks in its first check";
  Frames(3);
  buffs->AddBuff(kBurn, 2, 0, kTower, 1, 1);
  ASSERT_EQ(buffs->BurnList.size(), 1u);
  EXPECT_FLOAT_EQ(buffs->BurnList[0]->Time, 2.0f) << "the same tower refreshes the time";
  EXPECT_LT(buffs->BurnList[0]->DamageTime, 0.25f) << "but not the tick timer";
  buffs->BurnBuffCount = 2;
  // The last two arguments differ from the earlier calls, so this burn gets an entry of its own
  // and does not refresh the first.
  buffs->AddBuff(kBurn, 2, 0, kTower, 2, 2);
  ASSERT_EQ(buffs->BurnList.size(), 2u);
  const float before = enemy->Blood;
  Frames(1);
  // Only the new entry ticks now, at count 2 and level 2's damage.
  EXPECT_NEAR(before - enemy->Blood, ((1.025f * 2.25f) - 1) * 0.15f * 80, 1e-3f);
  EXPECT_EQ(buffs->BurnbuffDic.Count(), 2u);
  Frames(FramesOf(2.0f));
  EXPECT_TRUE(buffs->BurnList.empty());
  EXPECT_EQ(buffs->BurnbuffDic.Count(), 2u) << "entries are never removed";
}

TEST_F(EnemyBuffTest, AStunStandsTheEnemyAndLeavesASecondOfProtection) {
  Walking();
  buffs->AddBuff(kStun, 1, 0, kTower, 1, 1);
  ASSERT_TRUE(buffs->DizzyBuff);
  // The enemy's own check comes before its buffs: the first frame still steps.
  Frames(1);
  const float x = enemy->LogicPosition.x;
  Frames(3);
  EXPECT_EQ(enemy->LogicPosition.x, x) << "stopped for four logic frames";
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Stand);
  Frames(1);
  EXPECT_GT(enemy->LogicPosition.x, x) << "a switch to Run queued four frames earlier lets it step";
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Stand);
  // Five frames have run, so 31 - 5 = 26 more reach the frame that ends a stun of 1 s.
  Frames(FramesOf(1.0f) - 5);
  EXPECT_FALSE(buffs->DizzyBuff);
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Run);
  buffs->AddBuff(kStun, 1, 0, kTower, 1, 1);
  EXPECT_FALSE(buffs->DizzyBuff) << "protected for a second";
  Frames(FramesOf(1.0f));
  buffs->AddBuff(kStun, 1, 0, kTower, 1, 1);
  EXPECT_TRUE(buffs->DizzyBuff);
}

TEST_F(EnemyBuffTest, ABurnThatKillsAStunnedEnemyLeavesItDeadAndPaidOnce) {
  Walking();
  buffs->AddBuff(kStun, 1, 0, kTower, 1, 1);
  Frames(2);
  // A first tick takes 0.075 * 40 = 3, so the burn kills in the next frame while the stun is still
  // running. The stun's end then falls after the death.
  enemy->Blood = 2;  // less than one tick
  buffs->AddBuff(kBurn, 2, 0, kTower, 1, 1);
  Frames(1);
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Death);
  const float gold = battle->KillGoldTotal;
  EXPECT_GT(gold, 0.0f);
  Frames(FramesOf(1.0f) + 5);
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Death) << "the stun's end does not revive it";
  enemy->ChangeHp(50);
  EXPECT_EQ(battle->KillGoldTotal, gold);
  EXPECT_EQ(battle->WaveKillCount, 1);
  EXPECT_TRUE(BattleData::List_Enemy.empty());
}

TEST_F(EnemyBuffTest, TheHolderRunsAtZeroHealthAndStopsBelowIt) {
  Walking();
  buffs->AddBuff(kSlow, 2, 0, kTower, 1, 1);
  enemy->Blood = 0;
  buffs->UpdateFrameLogic();
  EXPECT_FLOAT_EQ(enemy->agent->speed, 8.0f);
  // Put back by hand, so that an update which still applied the slow would show as 8.
  enemy->agent->speed = 10;
  enemy->Blood = -1;
  buffs->UpdateFrameLogic();
  EXPECT_FLOAT_EQ(enemy->agent->speed, 10.0f);
}

TEST_F(EnemyBuffTest, OtherKindsAreDroppedAndABurningTowerNeedsARow) {
  Walking();
  buffs->AddBuff(static_cast<std::int32_t>(EnumBuffType::Damage), 2, 0, kTower, 1, 1);
  EXPECT_FALSE(buffs->SlowDownBuff || buffs->DizzyBuff || !buffs->BurnList.empty());
  // AddBuff accepts the unknown tower; the error comes from the update, where the new burn makes
  // its first tick.
  buffs->AddBuff(kBurn, 2, 0, 999, 1, 1);
  EXPECT_THROW(buffs->UpdateFrameLogic(), Battle::BattleDataError);
}

}  // namespace
