/*
 * Fills the battle's static lists and counters in one engine world, ends it, and checks in a
 * second world which of them started over.
 */
#include "battle/field/battle_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "battle/field/action_manager.h"
#include "battle/field/battle_data.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/runtime.h"

namespace {

using Battle::BattleData;

// A battle left behind by one world is gone when the next world starts, but the count of
// logic frames goes on.
TEST(BattleStateTest, ANewWorldStartsTheBattleStateOver) {
  std::optional<Engine::Runtime> runtime;
  runtime.emplace();
  BattleData::List_Tower.push_back(std::make_shared<Battle::TowerAI>());
  BattleData::List_Bullet.push_back(std::make_shared<Battle::BulletAI>());
  BattleData::List_Enemy.push_back(std::make_shared<Battle::EnemyAI>());
  BattleData::_ActionMainManager->AddActionManager(std::make_shared<ActionManager>());
  // Neither number is a starting value, so a reset of the frame length and a kept frame count can
  // both be seen.
  BattleData::FixFrameLen = 0.5f;
  BattleData::GameLogicFrame = 7;
  runtime.reset();

  // The checks wait for this second world because it is the start of a world that resets the
  // battle state.
  runtime.emplace();
  EXPECT_TRUE(BattleData::List_Tower.empty());
  EXPECT_TRUE(BattleData::List_Bullet.empty());
  EXPECT_TRUE(BattleData::List_Enemy.empty());
  EXPECT_TRUE(BattleData::_ActionMainManager->m_listActionMain.empty());
  EXPECT_EQ(BattleData::FixFrameLen, 0.033f);
  EXPECT_EQ(BattleData::GameLogicFrame, 7);
}

}  // namespace
