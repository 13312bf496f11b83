#include "battle/field/action_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/field/action_main_manager.h"
#include "battle/field/delay_do.h"

namespace {

// An action that records its runs in a shared journal and may act on its manager.
class ProbeAction : public BaseAction {
 public:
  ProbeAction(std::string tag, std::vector<std::string>& journal) : tag_(std::move(tag)), journal_(journal) {}
  void UpdateLogic() override {
    journal_.push_back(tag_);
    if (onRun) onRun();
  }
  ActionCallback onRun;

 private:
  std::string tag_;
  std::vector<std::string>& journal_;
};

struct ActionManagerTest : ::testing::Test {
  std::shared_ptr<ActionManager> manager = std::make_shared<ActionManager>();
  std::vector<std::string> journal;

  std::shared_ptr<ProbeAction> Add(const std::string& tag, const std::string& label = "") {
    auto action = std::make_shared<ProbeAction>(tag, journal);
    action->SetLabel(label);
    manager->AddAction(action);
    return action;
  }
};

TEST_F(ActionManagerTest, AddSetsOwnerAndKeepsOrder) {
  auto a = Add("a");
  Add("b");
  EXPECT_EQ(a->GetBelongToManager(), manager);
  EXPECT_TRUE(a->enable());
  EXPECT_EQ(a->label(), "");
  manager->UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ActionManagerTest, RemovedActionStaysUntilPassEndAndDoesNotRun) {
  auto a = Add("a");
  auto b = Add("b");
  manager->RemoveAction(a);
  EXPECT_EQ(manager->m_listAction.size(), 2u);
  // While the pass runs, the disabled action is still listed but skipped.
  b->onRun = [&] { EXPECT_EQ(manager->m_listAction.size(), 2u); };
  manager->UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"b"}));
  ASSERT_EQ(manager->m_listAction.size(), 1u);
  EXPECT_EQ(manager->m_listAction[0], b);
}

TEST_F(ActionManagerTest, ActionAddedDuringPassRunsInSamePass) {
  auto a = Add("a");
  a->onRun = [&] {
    a->onRun = nullptr;
    Add("late");
  };
  manager->UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "late"}));
}

TEST_F(ActionManagerTest, ImmediateRemovalDuringPassSkipsTheActionBehind) {
  // "b" removes itself at once; "c" moves into its place and waits for the next pass.
  Add("a");
  auto b = Add("b", "self");
  Add("c");
  b->onRun = [&] { manager->StopAction("self"); };
  manager->UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
  manager->UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "a", "c"}));
}

TEST_F(ActionManagerTest, ANullEntryIsPassedOverAndKeptWhenDisabledOnesGo) {
  // Scripts can write the bound list; a null there must not end the pass or its sweep.
  auto a = Add("a");
  manager->m_listAction.insert(manager->m_listAction.begin(), nullptr);
  Add("b");
  manager->RemoveAction(a);
  manager->UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"b"}));
  ASSERT_EQ(manager->m_listAction.size(), 2u);
  EXPECT_EQ(manager->m_listAction[0], nullptr);
}

TEST_F(ActionManagerTest, StopActionAndStopByName) {
  struct Case {
    std::string text;
    bool byName;
    std::size_t left;
  };
  for (const Case& c : {Case{"missing", false, 3}, Case{"two", false, 1}, Case{"n1", true, 2}}) {
    manager->StopAllAction();
    Add("x", "two")->Setname("n1");
    Add("y", "two");
    Add("z", "one");
    if (c.byName) {
      manager->StopActionByName(c.text);
    } else {
      manager->StopAction(c.text);
    }
    EXPECT_EQ(manager->m_listAction.size(), c.left) << c.text;
  }
  manager->StopAllAction();
  EXPECT_TRUE(manager->m_listAction.empty());
}

TEST(DelayDoTest, FiresOnTheFrameTheFloatSumReachesTheDelay) {
  struct Case {
    float delay;
    int frame;
  };
  for (const Case& c : {Case{0.0f, 1}, Case{0.01f, 1}, Case{0.033f, 1}, Case{0.034f, 2},
                        Case{0.1f, 4}, Case{1.0f, 31}}) {
    auto manager = std::make_shared<ActionManager>();
    auto delay = std::make_shared<DelayDo>();
    int firedOn = 0;
    int frame = 0;
    delay->Init(c.delay, [&] { firedOn = frame; });
    EXPECT_EQ(delay->name(), "delaydo");
    manager->AddAction(delay);
    for (frame = 1; frame <= 40 && firedOn == 0; ++frame) manager->UpdateLogic();
    EXPECT_EQ(firedOn, c.frame) << c.delay;
    EXPECT_FALSE(delay->enable());
    EXPECT_TRUE(manager->m_listAction.empty()) << "a fired delay leaves at the end of its pass";
  }
}

TEST(DelayDoTest, InitKeepsElapsedTimeAndNullCallbackIsFine) {
  DelayDo delay;
  delay.Init(0.05f, nullptr);
  delay.UpdateLogic();
  EXPECT_TRUE(delay.enable());
  delay.UpdateLogic();
  EXPECT_FALSE(delay.enable());
  delay.Init(0.05f, nullptr);
  EXPECT_FLOAT_EQ(delay.FixElapseTime, 0.066f);
}

TEST(ActionMainManagerTest, DisabledManagerIsSkippedThenDroppedAndReleaseEmpties) {
  ActionMainManager scheduler;
  std::vector<std::string> journal;
  auto first = std::make_shared<ActionManager>();
  auto second = std::make_shared<ActionManager>();
  first->AddAction(std::make_shared<ProbeAction>("first", journal));
  second->AddAction(std::make_shared<ProbeAction>("second", journal));
  scheduler.AddActionManager(first);
  scheduler.AddActionManager(second);
  scheduler.RemoveActionManager(first);
  EXPECT_EQ(scheduler.m_listActionMain.size(), 2u);
  scheduler.UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"second"}));
  ASSERT_EQ(scheduler.m_listActionMain.size(), 1u);
  EXPECT_EQ(scheduler.m_listActionMain[0], second);
  scheduler.Release();
  EXPECT_TRUE(scheduler.m_listActionMain.empty());
}

// Disabled managers scattered through the list leave in one pass: the others keep their
// order, and those the list alone held are freed from the last to the first.
TEST(ActionMainManagerTest, ScatteredRemovalsKeepTheOrderAndFreeFromTheLast) {
  std::vector<std::string> freed;
  std::vector<std::string> journal;
  ActionMainManager scheduler;
  std::vector<std::shared_ptr<ActionManager>> kept;
  for (const std::string name : {"a", "b", "c", "d", "e", "f", "g"}) {
    auto manager = std::shared_ptr<ActionManager>(new ActionManager, [&freed, name](ActionManager* gone) {
      freed.push_back(name);
      delete gone;
    });
    manager->AddAction(std::make_shared<ProbeAction>(name, journal));
    const bool disabled = name == "b" || name == "d" || name == "e" || name == "g";
    if (disabled) manager->Setenable(false);
    else kept.push_back(manager);
    scheduler.AddActionManager(std::move(manager));
  }
  scheduler.UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"a", "c", "f"}));
  EXPECT_EQ(scheduler.m_listActionMain, kept);
  EXPECT_EQ(freed, (std::vector<std::string>{"g", "e", "d", "b"}));
}

// A registered manager is listed only while it holds actions: one left without leaves at the
// end of a pass, and its next action brings it back at its place in registration order. One
// that comes back during a pass runs in it when the pass has yet to reach its place, and from
// the next pass when it has passed it. Release forgets the registrations.
TEST(ActionMainManagerTest, ManagersAreListedWhileTheyHoldActionsAtTheirPlace) {
  std::vector<std::string> journal;
  ActionMainManager scheduler;
  std::vector<std::shared_ptr<ActionManager>> managers;
  for (int i = 0; i < 4; ++i) {
    managers.push_back(std::make_shared<ActionManager>());
    scheduler.AddActionManager(managers.back());
  }
  EXPECT_TRUE(scheduler.m_listActionMain.empty());
  const auto once = [&journal](const std::string& tag) {
    auto delay = std::make_shared<DelayDo>();
    delay->Init(0.0f, [&journal, tag] { journal.push_back(tag); });
    return delay;
  };
  managers[3]->AddAction(once("3"));
  managers[1]->AddAction(once("1"));
  EXPECT_EQ(scheduler.m_listActionMain, (std::vector<std::shared_ptr<ActionManager>>{managers[1], managers[3]}));

  // While 1 runs: 0 comes back behind the pass, 2 ahead of it.
  auto trigger = std::make_shared<DelayDo>();
  trigger->Init(0.0f, [&] {
    journal.push_back("trigger");
    managers[0]->AddAction(once("0"));
    managers[2]->AddAction(once("2"));
  });
  managers[1]->AddAction(trigger);
  scheduler.UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"1", "trigger", "2", "3"}));
  EXPECT_EQ(scheduler.m_listActionMain, (std::vector<std::shared_ptr<ActionManager>>{managers[0]}));
  journal.clear();
  scheduler.UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"0"}));
  EXPECT_TRUE(scheduler.m_listActionMain.empty());

  // A manager the scheduler removed, enabled again, stays out.
  managers[3]->AddAction(once("3"));
  scheduler.RemoveActionManager(managers[3]);
  scheduler.UpdateLogic();
  managers[3]->Setenable(true);
  managers[3]->AddAction(once("3"));
  EXPECT_TRUE(scheduler.m_listActionMain.empty());

  scheduler.Release();
  managers[2]->AddAction(once("late"));
  EXPECT_TRUE(scheduler.m_listActionMain.empty());
  scheduler.AddActionManager(managers[2]);
  EXPECT_EQ(scheduler.m_listActionMain, (std::vector<std::shared_ptr<ActionManager>>{managers[2]}));
}

TEST(ActionMainManagerTest, ReleaseFromACallbackDuringThePassIsSafe) {
  ActionMainManager scheduler;
  auto manager = std::make_shared<ActionManager>();
  auto delay = std::make_shared<DelayDo>();
  delay->Init(0.0f, [&] { scheduler.Release(); });
  manager->AddAction(delay);
  scheduler.AddActionManager(manager);
  scheduler.AddActionManager(std::make_shared<ActionManager>());
  manager.reset();
  scheduler.UpdateLogic();
  EXPECT_TRUE(scheduler.m_listActionMain.empty());
}

}  // namespace

// A callback that stops every action of its own manager, or drops every manager, removes the
// running action at once; the action and its manager stay alive until the pass is over.
TEST(ActionMainManagerTest, WhatAPassRemovesLivesUntilThePassEnds) {
  ActionMainManager scheduler;
  auto manager = std::make_shared<ActionManager>();
  auto delay = std::make_shared<DelayDo>();
  std::weak_ptr<DelayDo> running = delay;
  std::weak_ptr<ActionManager> owner = manager;
  bool aliveInCallback = false;
  delay->Init(0.0f, [&] {
    owner.lock()->StopAllAction();
    scheduler.Release();
    aliveInCallback = !running.expired() && !owner.expired();
  });
  manager->AddAction(delay);
  scheduler.AddActionManager(manager);
  manager.reset();
  delay.reset();
  scheduler.UpdateLogic();
  EXPECT_TRUE(aliveInCallback);
  EXPECT_TRUE(running.expired());
  EXPECT_TRUE(owner.expired());
  EXPECT_TRUE(scheduler.m_listActionMain.empty());
}

// A callback that throws ends the pass with the error, and the lists are as after any pass:
// what is removed afterwards is freed at once, and the next pass runs and drops as usual.
TEST(ActionMainManagerTest, AfterACallbackThrowsRemovalsFreeAtOnce) {
  ActionMainManager scheduler;
  auto manager = std::make_shared<ActionManager>();
  auto failing = std::make_shared<DelayDo>();
  failing->Init(0.0f, [] { throw std::runtime_error("callback failed"); });
  auto later = std::make_shared<DelayDo>();
  later->Init(1.0f, {});
  manager->AddAction(failing);
  manager->AddAction(later);
  scheduler.AddActionManager(manager);
  EXPECT_THROW(scheduler.UpdateLogic(), std::runtime_error);

  const std::weak_ptr<DelayDo> removedAction = later;
  later.reset();
  manager->StopAllAction();
  EXPECT_TRUE(removedAction.expired()) << "the action's removal waits for a pass that ended";

  std::vector<std::string> journal;
  auto next = std::make_shared<ActionManager>();
  next->AddAction(std::make_shared<ProbeAction>("next", journal));
  scheduler.AddActionManager(next);
  scheduler.RemoveActionManager(manager);
  const std::weak_ptr<ActionManager> removedManager = manager;
  manager.reset();
  scheduler.UpdateLogic();
  EXPECT_EQ(journal, (std::vector<std::string>{"next"}));
  EXPECT_TRUE(removedManager.expired());
  scheduler.Release();
  EXPECT_TRUE(scheduler.m_listActionMain.empty());
}
