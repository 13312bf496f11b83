// The logic frame allocates nothing: a counting operator new in this test binary sees no
// allocation across many rendered frames of a battle with hundreds of action managers,
// pending delays and units in every list.
#include <gtest/gtest.h>

#include <memory>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_test_support.h"
#include "battle/field/delay_do.h"
#include "battle/field/frame_controller.h"
#include "support/counting_new.h"

namespace {

TEST(LogicFrameAllocationTest, RenderedFramesAllocateNothing) {
  BattleTest::BattleWorld world;
  auto battle = std::make_shared<Battle::BattleController>();
  battle->_FrameController = std::make_shared<Battle::FrameController>();
  battle->_FrameController->SetCallUnit(battle);
  int fired = 0;
  for (int i = 0; i < 300; ++i) {
    auto manager = std::make_shared<ActionManager>();
    auto delay = std::make_shared<DelayDo>();
    // A third fire during the measured frames (and leave their lists), the rest stay pending.
    delay->Init(i % 3 == 0 ? 0.5f : 1000.0f, [&fired] { ++fired; });
    manager->AddAction(delay);
    Battle::BattleData::_ActionMainManager->AddActionManager(manager);
  }
  for (int i = 0; i < 50; ++i) {
    Battle::BattleData::List_Enemy.push_back(std::make_shared<Battle::EnemyAI>());
    Battle::BattleData::List_Bullet.push_back(std::make_shared<Battle::BulletAI>());
    Battle::BattleData::List_Tower.push_back(std::make_shared<Battle::TowerAI>());
  }
  const long before = Korvel::Testing::CountedAllocations();
  for (int frame = 0; frame < 120; ++frame) battle->_FrameController->UpdateLogic(1.0f / 60.0f);
  const long during = Korvel::Testing::CountedAllocations() - before;
  EXPECT_EQ(during, 0);
  EXPECT_EQ(fired, 100);
}

}  // namespace
