// The animator: states played by name from a point in their clip, advanced by scaled time in
// the frame, handing over to their next state, and raising animation events.
#include <gmock/gmock.h>

#include <stdexcept>

#include "base/text.h"
#include "engine/animator.h"
#include "engine/time.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Logs every event with the frame it arrived in, which lets the tests check order and timing
// together. The entry is written before "Fail" throws, so the log also shows events whose receiver
// failed.
class EventNotes : public Component, public AnimationEventReceiver {
 public:
  // The log is borrowed, so it has to outlive the component.
  explicit EventNotes(std::vector<std::string>& log) : log_(&log) {}
  void OnAnimationEvent(const AnimationEvent& event) override {
    log_->push_back(Korvel::Format("{0}@{1}", event.functionName, Time::FrameCount()));
    if (event.functionName == "Fail") throw std::runtime_error("bad event");
  }

 private:
  std::vector<std::string>* log_;
};

// An animation event calling `functionName` at `time` seconds of its clip.
AnimationEvent At(float time, const char* functionName) {
  AnimationEvent event;
  event.time = time;
  event.functionName = functionName;
  return event;
}

class AnimatorTest : public EngineTest {
 protected:
  AnimatorTest() {
    // The tests step by up to one second and count that time in full, so the limit on a frame's
    // delta is set well above it.
    Time::SetMaximumDeltaTime(10);
    object = SceneObject::Create("Panel");
    animator = object->AddComponent<Animator>();
    // The values are name, length in seconds, whether the state loops, the state that follows, and
    // the events. Close has two events at the same moment, so that the first can fail and the
    // second must still arrive.
    animator->states = {
        {"Open", 0.5f, false, "Idle", {At(0, "Opening"), At(0.5f, "Opened")}},
        {"Idle", 1.0f, true, "", {At(0.25f, "Blink")}},
        {"Close", 1.0f, false, "", {At(0.6f, "Fail"), At(0.6f, "AfterFail")}},
    };
    object->AddComponent<EventNotes>(log);
  }
  void StepSeconds(float seconds) { runtime.Step(seconds); }

  Ref<SceneObject> object;
  Ref<Animator> animator;
};

TEST_F(AnimatorTest, PlayingWalksTheClipAndHandsOverToTheNextState) {
  animator->Play("Open");
  struct Step {
    float seconds;
    const char* state;
    float normalizedTime;
  };
  // Open reaches its end in the second step and hands over to Idle there.
  const Step steps[] = {{0.25f, "Open", 0.5f}, {0.25f, "Idle", 0.0f}, {0.1f, "Idle", 0.1f},
                        {1.0f, "Idle", 1.1f}, {0.2f, "Idle", 1.3f}};
  for (const auto& step : steps) {
    StepSeconds(step.seconds);
    EXPECT_EQ(animator->CurrentStateName(), step.state);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, step.normalizedTime, 1e-4);
  }
  // The event at time 0 is raised by the first frame, and the one at the very end of Open still
  // comes although that frame hands over to Idle. Idle then goes from 0.1 to 1.1 and on to 1.3,
  // passing 0.25 in frame 4 and 1.25 in frame 5, so a looping state raises its event once per
  // round.
  EXPECT_THAT(log, ElementsAre("Opening@1", "Opened@2", "Blink@4", "Blink@5"));
  EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(AnimatorTest, PlayFromANormalizedTimeAtAGivenSpeed) {
  animator->speed = 2;
  animator->Play("Close", -1, 0.5f);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().length, 1.0f);
  // At double speed 0.1 s moves the 1 s clip from 0.5 to 0.7, which passes both events at 0.6 in
  // the first frame.
  StepSeconds(0.1f);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.7f, 1e-5);
  StepSeconds(1);
  EXPECT_EQ(animator->CurrentStateName(), "Close");
  // Close neither loops nor names a next state, so it stays current and its time is held at 1
  // instead of running on to 2.7.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 1.0f);
  EXPECT_FALSE(animator->IsPlaying());
  // The failing receiver is reported; the event after it still comes.
  EXPECT_THAT(log, ElementsAre("Fail@1", "AfterFail@1"));
  EXPECT_THAT(ConsoleTexts(), ElementsAre("OnAnimationEvent of 'Panel' failed: bad event"));
}

TEST_F(AnimatorTest, AnUnknownStateChangesNothingAndAStoppedAnimatorStandsStill) {
  animator->Play("Idle");
  animator->Play("Missing");
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_THAT(ConsoleTexts(ConsoleEntryKind::Warning), ElementsAre("Animator of 'Panel' has no state 'Missing'"));
  animator->SetEnabled(false);
  StepSeconds(0.5f);
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.0f);
  animator->SetEnabled(true);
  Time::SetTimeScale(0.5f);
  StepSeconds(0.5f);
  Time::SetTimeScale(1);
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-5);
}

TEST_F(AnimatorTest, ListenersAreTiedToTheirOwnersAndAReceiverMayChangeTheState) {
  auto owner = SceneObject::Create("Watcher");
  // All three listeners wait for the same moment. They run in the order they were added until the
  // second one switches to Close, which drops the third because Idle is no longer playing.
  animator->AddEventListener("Idle", 0.5f, owner, [this] { log.push_back("listener"); });
  animator->AddEventListener("Idle", 0.5f, Ref<Object>(animator.Get()), [this] {
    log.push_back("switch");
    animator->Play("Close");
  });
  animator->AddEventListener("Idle", 0.5f, owner, [this] { log.push_back("never: the state changed"); });
  animator->Play("Idle");
  StepSeconds(0.6f);
  EXPECT_THAT(log, ElementsAre("Blink@1", "listener", "switch"));
  EXPECT_EQ(animator->CurrentStateName(), "Close");

  log.clear();
  Object::Destroy(owner.Get());
  // A frame has to pass for the destruction to take effect and end the two listeners owned by the
  // watcher.
  Step();
  // Starting at 0.4 skips Blink at 0.25, and 0.2 s more passes 0.5, so the one listener left is
  // all that can write to the log.
  animator->Play("Idle", -1, 0.4f);
  StepSeconds(0.2f);
  EXPECT_THAT(log, ElementsAre("switch"));
  EXPECT_EQ(animator->EventListenerCount(), 1u);
}

TEST_F(AnimatorTest, TheDefaultStatePlaysWhenFirstEnabled) {
  auto other = SceneObject::Create("Other");
  // The object is made inactive first, so the animator can be given its states and default before
  // it is enabled for the first time.
  other->SetActive(false);
  auto late = other->AddComponent<Animator>();
  late->states = {{"Pop", 1, false, "", {}}};
  late->defaultState = "Pop";
  EXPECT_EQ(late->CurrentStateName(), "");
  other->SetActive(true);
  EXPECT_EQ(late->CurrentStateName(), "Pop");
}

}  // namespace
}  // namespace Engine::Testing
