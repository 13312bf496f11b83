// The animation component: playing and cross-fading named states, how each wrap mode runs
// past the end of a clip, per-state speed, and animations authored in a catalog.
#include <gmock/gmock.h>

#include "engine/animation.h"
#include "engine_fixture.h"
#include "lua/bind/engine_bind.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

// A quarter of a second is exact in binary, so adding frames brings no rounding and a 1 s clip
// ends on exactly its fourth frame.
constexpr float kFrame = 0.25f;

std::shared_ptr<const AnimationClip> Clip(const char* name, float length, WrapMode mode) {
  return std::make_shared<const AnimationClip>(AnimationClip{name, length, mode});
}

class AnimationTest : public EngineTest {
 protected:
  AnimationTest() {
    animation = SceneObject::Create("Tower")->AddComponent<Animation>();
    animation->AddClip(Clip("Stand", 2, WrapMode::Loop));
    animation->AddClip(Clip("Attack", 1, WrapMode::Once));
  }
  void StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  // The name must belong to a clip already added, because the result is dereferenced without a
  // check.
  AnimationState& State(const char* name) { return *animation->GetState(name); }

  Ref<Animation> animation;
};

TEST_F(AnimationTest, PlayStopsTheOthersAndAStateThatPlaysOnceEndsByItself) {
  ASSERT_TRUE(animation->Play("Stand"));
  StepFrames(1);
  ASSERT_TRUE(animation->Play("Attack"));
  EXPECT_FALSE(animation->IsPlaying("Stand"));
  EXPECT_EQ(State("Stand").time, 0) << "a stopped state is rewound";

  struct Row {
    float time;
    bool playing;
    const char* current;
  };
  // One row per frame. The fourth frame brings the time to 1.0, the length of the clip, so the
  // state stops, goes back to 0 and leaves no current name.
  const Row rows[] = {{0.25f, true, "Attack"}, {0.5f, true, "Attack"}, {0.75f, true, "Attack"},
                      {0, false, ""}};
  for (const Row& row : rows) {
    StepFrames(1);
    EXPECT_FLOAT_EQ(State("Attack").time, row.time);
    EXPECT_EQ(animation->IsPlaying("Attack"), row.playing);
    EXPECT_EQ(animation->currentStateName(), row.current);
  }
  EXPECT_FALSE(animation->isPlaying());
}

TEST_F(AnimationTest, EachWrapModeRunsOnPastTheEndOfTheClip) {
  struct Case {
    WrapMode mode;
    bool playingAfter;
    float normalizedAfter;  // after 1.5 s of a 1 s clip
  };
  const Case cases[] = {{WrapMode::Once, false, 0},
                        {WrapMode::Default, false, 0},  // a clip without a mode plays once
                        {WrapMode::Loop, true, 1.5f},
                        {WrapMode::PingPong, true, 1.5f},
                        {WrapMode::ClampForever, true, 1.5f}};
  for (const Case& c : cases) {
    // Every pass adds a clip under the same name, so the checks need the newest clip's mode to be
    // the one in effect.
    animation->AddClip(Clip("Clip", 1, c.mode));
    animation->Play("Clip");
    StepFrames(6);
    EXPECT_EQ(animation->IsPlaying("Clip"), c.playingAfter) << static_cast<int>(c.mode);
    // Six frames make 1.5 s. The modes that run on report the whole 1.5, not folded back to 0.5
    // and not held at 1, while a state that ended reads 0 because stopping rewinds it.
    EXPECT_FLOAT_EQ(State("Clip").normalizedTime(), c.normalizedAfter) << static_cast<int>(c.mode);
  }
}

TEST_F(AnimationTest, CrossFadeBlendsTheWeightsAndStopsTheStateItLeaves) {
  animation->Play("Stand");
  StepFrames(2);
  animation->CrossFade("Attack", 0.5f);
  EXPECT_EQ(animation->currentStateName(), "Attack");
  // One frame is half of the 0.5 s fade, so both weights stand at 0.5 and both states still play.
  // The next frame completes the fade and stops the state being left.
  StepFrames(1);
  EXPECT_FLOAT_EQ(State("Attack").weight, 0.5f);
  EXPECT_FLOAT_EQ(State("Stand").weight, 0.5f);
  EXPECT_TRUE(animation->IsPlaying("Stand"));
  StepFrames(1);
  EXPECT_FLOAT_EQ(State("Attack").weight, 1);
  EXPECT_FALSE(animation->IsPlaying("Stand"));

  // Fading into the state that already plays keeps its time.
  animation->CrossFade("Attack");
  StepFrames(1);
  // Attack has run three frames since its fade began, 3 × 0.25 = 0.75. A restart by the second
  // CrossFade would give 0.25 here.
  EXPECT_FLOAT_EQ(State("Attack").time, 0.75f);
  animation->CrossFade("Stand", 0);  // no fade time: at once
  EXPECT_FALSE(animation->IsPlaying("Attack"));
  EXPECT_FLOAT_EQ(State("Stand").weight, 1);
}

TEST_F(AnimationTest, SpeedScalesAStatesTimeAndTheWrapModeSetsEveryState) {
  // This reaches the states that exist now. Hit is added further down and is not covered by the
  // loop.
  for (const auto& state : animation->States()) state->speed = 2;
  animation->SetwrapMode(WrapMode::Loop);
  animation->AddClip(Clip("Hit", 1, WrapMode::Once));
  EXPECT_EQ(State("Hit").wrapMode, WrapMode::Loop) << "states added later take the mode too";
  animation->Play("Attack");
  StepFrames(3);
  EXPECT_TRUE(animation->IsPlaying("Attack"));
  // Three frames at double speed advance 3 × 0.25 × 2 = 1.5 s through a 1 s clip. Attack was
  // authored to play once, so still playing here shows that the component's mode has replaced the
  // clip's.
  EXPECT_FLOAT_EQ(State("Attack").normalizedTime(), 1.5f);

  animation->SetwrapMode(WrapMode::Once);
  animation->Play("Attack");
  // Starting at 0.25 s, two frames at double speed add 1 s and pass the end of the clip, so the
  // state must stop now that the mode is Once again.
  State("Attack").SetnormalizedTime(0.25f);
  StepFrames(2);
  EXPECT_FALSE(animation->IsPlaying("Attack"));
}

TEST_F(AnimationTest, AMissingStateIsReportedAndOnlyAnEnabledAnimationAdvances) {
  EXPECT_FALSE(animation->Play("Run"));
  animation->CrossFade("Run");
  EXPECT_THAT(ConsoleTexts(ConsoleEntryKind::Warning),
              ::testing::ElementsAre(
                  "The animation state 'Run' could not be played on 'Tower' because it couldn't be found",
                  "The animation state 'Run' could not be faded in on 'Tower' because it couldn't be found"));

  // Stand is started once and not again below. Disabling the component or deactivating its object
  // holds the time at 0 without ending playback, and the last two frames then add 2 × 0.25 × 0.5 =
  // 0.25 s.
  animation->Play("Stand");
  animation->SetEnabled(false);
  StepFrames(2);
  EXPECT_EQ(State("Stand").time, 0);
  animation->SetEnabled(true);
  animation->sceneObject().SetActive(false);
  StepFrames(2);
  EXPECT_EQ(State("Stand").time, 0);
  animation->sceneObject().SetActive(true);
  Time::SetTimeScale(0.5f);
  StepFrames(2);
  EXPECT_FLOAT_EQ(State("Stand").time, 0.25f) << "states run in scaled time";
  animation->Stop();
  EXPECT_FALSE(animation->isPlaying());
}

TEST(AnimationCatalogTest, AnAuthoredAnimationPlaysItsDefaultClipWhenEnabled) {
  Runtime runtime;
  // Component types are found by name while a catalog is read, so they must be registered before
  // the content is loaded, or "Engine.Animation" would be an unknown type.
  Korvel::LuaBind::RegisterEngineComponents();
  TestContentRoot content;
  content.Write("catalog.json", R"({
    "animationClips": {
      "Clips/Stand": { "name": "Stand", "length": 2, "wrapMode": "loop" },
      "Clips/Attack": { "length": 0.5 }
    },
    "templates": {
      "Tower": { "components": [ { "type": "Engine.Animation", "fields": {
        "wrapMode": 0, "clip": { "asset": "Clips/Stand" },
        "clips": [ { "asset": "Clips/Stand" }, { "asset": "Clips/Attack" } ] } } ] }
    }
  })");
  const auto animation = content.Instantiate("Tower")->GetComponent<Animation>();
  ASSERT_TRUE(animation);
  // Stand is both the default clip and an entry of the list, yet it counts once.
  EXPECT_EQ(animation->GetClipCount(), 2);
  EXPECT_TRUE(animation->IsPlaying("Stand"));
  // The clip at "Clips/Attack" has no name of its own, so its state goes by the last part of the
  // address.
  const auto attack = animation->GetState("Attack");
  EXPECT_EQ(attack->length(), 0.5f);
  EXPECT_EQ(attack->clip()->wrapMode, WrapMode::Default);
}

}  // namespace
}  // namespace Engine::Testing
