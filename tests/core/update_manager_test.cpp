// UpdateManager: the three ticks, subscription order, removal, changes during a raise, an
// error in a subscriber, and Reset.
#include <gmock/gmock.h>

#include <deque>
#include <stdexcept>

#include "core/update_manager.h"
#include "engine/engine_fixture.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UpdateManagerTest : public EngineTest {
 protected:
  UpdateManagerTest() : manager(UpdateManager::Instance()) {}
  // Subscribes a callback that notes `label`, keyed by the label's address.
  EventKey Note(Event<>& event, const std::string& label) {
    // The key is an address inside the deque, whose emplace_back leaves existing elements where
    // they are; a growing vector would move them. Two equal labels still get different keys.
    const EventKey key(&labels.emplace_back(label));
    event.Add(key, [this, label] { calls.push_back(label); });
    return key;
  }

  Engine::Ref<UpdateManager> manager;
  std::vector<std::string> calls;
  std::deque<std::string> labels;
};

TEST_F(UpdateManagerTest, RaisesEachTickInSubscriptionOrder) {
  Engine::Time::SetFixedDeltaTime(1.0f / 60.0f);
  // The late callback is subscribed first on purpose: the order between ticks comes from the
  // frame, and subscription order counts only within one event.
  Note(manager->OnLateUpdate, "late");
  Note(manager->OnUpdate, "update1");
  Note(manager->OnFixedUpdate, "fixed");
  Note(manager->OnUpdate, "update2");
  Step();
  EXPECT_THAT(calls, ElementsAre("fixed", "update1", "update2", "late"));
}

TEST_F(UpdateManagerTest, RemovalTakesTheLastEqualSubscriptionAndIgnoresStrangers) {
  const EventKey a = Note(manager->OnUpdate, "a");
  Note(manager->OnUpdate, "b");
  // The list is now a, b, "a again", with the first and last sharing a key. Remove drops the last,
  // leaving a, b; dropping the first would leave b, "a again".
  manager->OnUpdate.Add(a, [this] { calls.push_back("a again"); });
  EXPECT_TRUE(manager->OnUpdate.Remove(a));
  int stranger = 0;
  EXPECT_FALSE(manager->OnUpdate.Remove(EventKey(&stranger)));
  Step();
  EXPECT_THAT(calls, ElementsAre("a", "b"));
}

TEST_F(UpdateManagerTest, ChangesDuringARaiseTakeEffectOnTheNext) {
  // Captured by reference and filled in after the first callback is subscribed, which works
  // because that callback does not run until Step.
  EventKey second;
  manager->OnUpdate.Add([&] {
    calls.push_back("first");
    manager->OnUpdate.Remove(second);
    manager->OnUpdate.Add([this] { calls.push_back("added"); });
  });
  second = Note(manager->OnUpdate, "second");
  Step();
  EXPECT_THAT(calls, ElementsAre("first", "second"));
  calls.clear();
  Step();
  // The second raise adds "added" once more, but that copy would run only in a third, so the label
  // appears once here.
  EXPECT_THAT(calls, ElementsAre("first", "added"));
}

TEST_F(UpdateManagerTest, AnErrorSkipsTheRestOfThatTickOnlyAndIsReported) {
  Note(manager->OnUpdate, "before");
  manager->OnUpdate.Add([] { throw std::runtime_error("boom"); });
  Note(manager->OnUpdate, "after");
  Note(manager->OnLateUpdate, "late");
  Step();
  EXPECT_THAT(calls, ElementsAre("before", "late"));
  // One entry in total: the error is reported once, and nothing else is written to the console.
  ASSERT_EQ(ConsoleTexts().size(), 1u);
  EXPECT_THAT(ConsoleTexts()[0], ::testing::HasSubstr("boom"));
}

TEST_F(UpdateManagerTest, ResetDropsEverySubscriberAndNewOnesWork) {
  Note(manager->OnUpdate, "update");
  Note(manager->OnLateUpdate, "late");
  Note(manager->OnFixedUpdate, "fixed");
  manager->Reset();
  Step();
  EXPECT_THAT(calls, IsEmpty());
  // Subscribing again shows that Reset empties the events but leaves the manager ticking.
  Note(manager->OnUpdate, "new");
  Step();
  EXPECT_THAT(calls, ElementsAre("new"));
}

}  // namespace
}  // namespace Korvel
