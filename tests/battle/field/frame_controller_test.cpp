/*
 * Checks how FrameController turns real frame times into fixed logic frames of 0.033 seconds, and
 * what one logic frame does to actions and units. UpdateLogic adds the time to an accumulator,
 * runs the controller's logic frame for each due time below it, and leaves an interpolation factor
 * with which units are shown between their last and current logic positions. The fixture wires a
 * clock to a controller and counts scheduler passes, so most tests feed in times and compare
 * counts. The unit lists and the scheduler are static state, started over by each test's new
 * world.
 */
#include "battle/field/frame_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_test_support.h"
#include "battle/field/delay_do.h"
#include "engine/scene_object.h"

namespace {

using Battle::BattleController;
using Battle::BattleData;
using Battle::ButtonStatus;
using Battle::FrameController;

struct FrameControllerTest : ::testing::Test {
  BattleTest::BattleWorld world;
  std::shared_ptr<BattleController> battle = std::make_shared<BattleController>();
  // Looked up on every call because a test may replace the frame controller, and a stored
  // reference would then dangle.
  FrameController& clock() { return *battle->_FrameController; }
  int logicFrames = 0;

  void SetUp() override {
    battle->_FrameController = std::make_shared<FrameController>();
    // The clock reaches the battle through a weak pointer, so the fixture's own shared pointer is
    // what keeps it alive.
    battle->_FrameController->SetCallUnit(battle);
    // An action that never ends counts the scheduler passes, one per logic frame.
    auto counter = std::make_shared<ActionManager>();
    BattleData::_ActionMainManager->AddActionManager(counter);
    struct Counter : BaseAction {
      // Points at the fixture's counter and has no default, so it must be set before the first
      // pass runs the action.
      int* frames;
      void UpdateLogic() override { ++*frames; }
    };
    auto count = std::make_shared<Counter>();
    count->frames = &logicFrames;
    counter->AddAction(count);
  }
};

TEST_F(FrameControllerTest, FiftyMillisecondFramesRunTwoLogicFramesEach) {
  // The frame count is process-wide and goes on from test to test, so only the difference means
  // anything.
  const int before = BattleData::GameLogicFrame;
  clock().UpdateLogic(0.05f);
  EXPECT_EQ(logicFrames, 2);  // due at 0 and 0.033
  // The factor is (accumulated + length - next due time) / length. After 0.05 seconds the next
  // frame is due at 0.066, which leaves 0.017 / 0.033, about 0.515.
  EXPECT_NEAR(clock().Interpolation, (0.05f + 0.033f - 0.066f) / 0.033f, 1e-5f);
  EXPECT_NEAR(clock().Interpolation, 0.515f, 1e-3f);
  clock().UpdateLogic(0.05f);
  EXPECT_EQ(logicFrames, 4);  // due at 0.066 and 0.099
  EXPECT_EQ(BattleData::GameLogicFrame - before, 4);
  // Now 0.1 is accumulated and the next frame is due at 0.132, so the factor is only about 0.03,
  // close to its lower end.
  EXPECT_GT(clock().Interpolation, 0.0f);
  EXPECT_LE(clock().Interpolation, 1.0f);
}

// A frame due exactly at the accumulated time waits for the next call. With 0.5 seconds the last
// due time below it is 15 * 0.033 = 0.495, which makes 16 frames counting the one at 0; a full
// second reaches 30 * 0.033 = 0.99 and makes 31.
TEST_F(FrameControllerTest, OneFrameForEachMultipleStrictlyBelowTheAccumulatedTime) {
  struct Case {
    float frame;
    int calls;
    int expected;
  };
  // 0.033 accumulated: only the frame due at 0 is strictly below it.
  for (const Case& c : {Case{0.033f, 1, 1}, Case{0.0f, 3, 0}, Case{0.001f, 1, 1},
                        Case{0.5f, 1, 16}, Case{1.0f / 60.0f, 60, 31}}) {
    // Accumulated time would carry over between cases, so each one gets a new clock, which has to
    // be tied to the battle again.
    battle->_FrameController = std::make_shared<FrameController>();
    battle->_FrameController->SetCallUnit(battle);
    logicFrames = 0;
    for (int i = 0; i < c.calls; ++i) clock().UpdateLogic(c.frame);
    EXPECT_EQ(logicFrames, c.expected) << c.frame << " x " << c.calls;
  }
}

TEST_F(FrameControllerTest, PauseStopsTheClockAndResumeContinuesWhereItStopped) {
  clock().UpdateLogic(0.05f);
  const float accumulated = clock().AccumilatedTime;
  const float interpolation = clock().Interpolation;
  battle->Pause();
  // A paused battle ignores the change, so the button status stays at none. The same call takes
  // effect after Resume.
  battle->ChangeStatus(ButtonStatus::drag);
  EXPECT_EQ(battle->CurrentButtonStatus, ButtonStatus::none);
  // Half a second passes while paused and none of it is accumulated. Otherwise the update after
  // Resume would run a burst of frames to catch up instead of the usual two.
  for (int i = 0; i < 10; ++i) clock().UpdateLogic(0.05f);
  EXPECT_EQ(logicFrames, 2);
  EXPECT_EQ(clock().AccumilatedTime, accumulated);
  EXPECT_EQ(clock().Interpolation, interpolation);
  battle->Resume();
  battle->ChangeStatus(ButtonStatus::drag);
  EXPECT_EQ(battle->CurrentButtonStatus, ButtonStatus::drag);
  clock().UpdateLogic(0.05f);
  EXPECT_EQ(logicFrames, 4);
}

TEST_F(FrameControllerTest, DelaysFireOnTheirLogicFrame) {
  int firedOnFrame = 0;
  auto manager = std::make_shared<ActionManager>();
  auto delay = std::make_shared<DelayDo>();
  // Three logic frames add up to 0.099, just short of 0.1, so the delay fires on the fourth.
  delay->Init(0.1f, [&] { firedOnFrame = logicFrames; });
  manager->AddAction(delay);
  BattleData::_ActionMainManager->AddActionManager(manager);
  // The counter's manager runs first, so logicFrames already counts the current frame.
  for (int i = 0; i < 10 && firedOnFrame == 0; ++i) clock().UpdateLogic(0.033f);
  EXPECT_EQ(firedOnFrame, 4);
}

TEST_F(FrameControllerTest, UnitWalksOrderAndRemovalDuringThePass) {
  std::vector<std::string> journal;
  auto bullet = std::make_shared<BattleTest::ProbeBullet>("bullet", journal);
  auto first = std::make_shared<BattleTest::ProbeEnemy>("first", journal);
  auto second = std::make_shared<BattleTest::ProbeEnemy>("second", journal);
  auto third = std::make_shared<BattleTest::ProbeEnemy>("third", journal);
  auto tower = std::make_shared<BattleTest::ProbeTower>("tower", journal);
  BattleData::List_Bullet.push_back(bullet);
  BattleData::List_Enemy = {first, second, third};
  BattleData::List_Tower.push_back(tower);
  // "first" leaves during the pass: "second" moves into its place and waits a frame.
  // "third" appends a newcomer, which runs in the same pass.
  first->onStep = [&] {
    // The walk goes by index, so erasing the running enemy shifts the others down one place and
    // the walk steps over "second".
    std::erase(BattleData::List_Enemy, first);
    first->onStep = nullptr;
  };
  auto late = std::make_shared<BattleTest::ProbeEnemy>("late", journal);
  third->onStep = [&] {
    BattleData::List_Enemy.push_back(late);
    third->onStep = nullptr;
  };
  // Called directly rather than through the clock, so exactly one logic frame runs whatever the
  // time. The journal shows bullets stepping first, then enemies, then towers.
  battle->FrameUpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"bullet", "first", "third", "late", "tower"}));
  journal.clear();
  battle->FrameUpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"bullet", "second", "third", "late", "tower"}));
  battle->Pause();
  journal.clear();
  // The pause also holds for a direct call: no unit is stepped at all.
  battle->FrameUpdateLogic();
  EXPECT_TRUE(journal.empty());
}

TEST_F(FrameControllerTest, UnitsShowTheInterpolatedPositionAndDoNotMoveKeepsTheirs) {
  auto walker = std::make_shared<Battle::EnemyAI>();
  auto fixed = std::make_shared<Battle::EnemyAI>();
  walker->UnitObj = Engine::SceneObject::Create("walker");
  fixed->UnitObj = Engine::SceneObject::Create("fixed");
  fixed->DoNotMove = true;
  fixed->UnitObj->transform().SetLocalPosition({5, 5, 5});
  // Differs from both the logic position and the object's position, so any write to it would show
  // up below.
  fixed->LastPosition = {1, 1, 1};
  BattleData::List_Enemy = {walker, fixed};
  // Each logic frame moves both units 10 along x.
  struct Mover : BaseAction {
    std::vector<std::shared_ptr<Battle::EnemyAI>> units;
    void UpdateLogic() override {
      for (auto& unit : units) unit->LogicPosition.x += 10;
    }
  };
  auto mover = std::make_shared<Mover>();
  mover->units = {walker, fixed};
  auto manager = std::make_shared<ActionManager>();
  manager->AddAction(mover);
  BattleData::_ActionMainManager->AddActionManager(manager);
  clock().UpdateLogic(0.05f);  // two frames: last 10, logic 20
  // LastPosition is taken before the scheduler pass moves the unit: the first frame goes from 0 to
  // 10, the second keeps 10 as last and moves on to 20.
  EXPECT_FLOAT_EQ(walker->LastPosition.x, 10);
  EXPECT_FLOAT_EQ(walker->LogicPosition.x, 20);
  // With the factor at about 0.515 the object stands near 15.15, between the last two logic
  // positions.
  EXPECT_NEAR(walker->UnitObj->transform().LocalPosition().x, 10 + 10 * clock().Interpolation, 1e-4f);
  // The mover shifts this unit's LogicPosition too, yet neither its last position nor its object
  // follows.
  EXPECT_EQ(fixed->LastPosition, (Engine::Vector3{1, 1, 1}));
  EXPECT_EQ(fixed->UnitObj->transform().LocalPosition(), (Engine::Vector3{5, 5, 5}));
  // A unit whose object is gone is skipped.
  Engine::Object::DestroyImmediate(walker->UnitObj.Get());
  clock().UpdateLogic(0.05f);
  // Only the display is skipped: two more logic frames still carry the unit from 20 to 40 without
  // its object.
  EXPECT_FLOAT_EQ(walker->LogicPosition.x, 40);
}

TEST(FrameControllerInitTest, InitZeroesTheTimesAndTakesTheFrameLength) {
  FrameController clock;
  clock.AccumilatedTime = 3;
  clock.NextGameTime = 4;
  clock.Interpolation = 0.5f;
  // Init works on a clock that has no controller attached, and the values set above make sure that
  // the zeros come from this call.
  clock.Init();
  EXPECT_EQ(clock.AccumilatedTime, 0.0f);
  EXPECT_EQ(clock.NextGameTime, 0.0f);
  EXPECT_EQ(clock.Interpolation, 0.0f);
  EXPECT_EQ(clock.FrameLen, 0.033f);
}

}  // namespace
