// Tweens and their easing curves: values over frames, delays, loops, killing, and the rule
// that a tween and its completion never outlive the objects they belong to.
#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

#include "engine/easing.h"
#include "engine/rect_transform.h"
#include "engine/tween.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

constexpr float kFrame = 0.25f;  // exact in binary, so expected values are exact too

// One row of the curve table: the progress `t` fed to a curve and the value it must give. `name`
// becomes the test's suffix through the lambda at the end of the table, so it must be unique there
// and hold letters, digits or underscores.
struct EaseCase {
  const char* name;
  Ease ease;
  float t;
  float expected;
};

class EasingTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EasingTest, MatchesTheStandardCurve) {
  // The tolerance absorbs the rounding of sines, powers and roots; the polynomial rows would stand
  // a tighter one.
  EXPECT_NEAR(Evaluate(GetParam().ease, GetParam().t), GetParam().expected, 1e-6f);
}

// The expected values follow from the usual formulas. InOutQuart at 0.75 is 1 - (2 - 2 * 0.75)^4 /
// 2 = 1 - 0.0625 / 2 = 0.96875, and InExpo at 0.5 is 2^(10 * 0.5 - 10) = 2^-5 = 0.03125. The InOut
// curves have a separate formula for each half, which is why InOutQuint is sampled on both sides
// of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Curves, EasingTest,
    ::testing::Values(EaseCase{"Linear", Ease::Linear, 0.3f, 0.3f},
                      EaseCase{"InQuad", Ease::InQuad, 0.5f, 0.25f},
                      EaseCase{"OutQuad", Ease::OutQuad, 0.5f, 0.75f},
                      EaseCase{"InOutQuad", Ease::InOutQuad, 0.25f, 0.125f},
                      EaseCase{"OutCubic", Ease::OutCubic, 0.5f, 0.875f},
                      EaseCase{"InOutQuartLate", Ease::InOutQuart, 0.75f, 0.96875f},
                      EaseCase{"InOutQuintEarly", Ease::InOutQuint, 0.25f, 0.015625f},
                      EaseCase{"InOutQuintLate", Ease::InOutQuint, 0.75f, 0.984375f},
                      EaseCase{"InOutSine", Ease::InOutSine, 0.5f, 0.5f},
                      EaseCase{"OutSine", Ease::OutSine, 1.0f / 3.0f, 0.5f},
                      EaseCase{"InExpo", Ease::InExpo, 0.5f, 0.03125f},
                      EaseCase{"OutCirc", Ease::OutCirc, 0.5f, 0.8660254f},
                      EaseCase{"InBackDipsBelowZero", Ease::InBack, 0.5f, -0.0876975f},
                      EaseCase{"OutBackOvershoots", Ease::OutBack, 0.5f, 1.0876975f},
                      EaseCase{"InOutBackMiddle", Ease::InOutBack, 0.5f, 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks the enum by number, from 0 through InOutBack, so a curve numbered after that one needs the
// bound moved. The start must be exactly 0: the bare InExpo formula gives 2^-10, about 0.001, at t
// = 0 and would fail here. The end may be off by rounding.
TEST(EasingEndsTest, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int value = 0; value <= static_cast<int>(Ease::InOutBack); ++value) {
    const auto ease = static_cast<Ease>(value);
    EXPECT_EQ(Evaluate(ease, 0), 0.0f) << value;
    EXPECT_NEAR(Evaluate(ease, 1), 1.0f, 1e-6f) << value;
  }
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

// Runs a function from its Update, to make tweens in the middle of a frame.
class Caller : public Component {
 public:
  // Both hooks may stay empty. Calling an empty std::function throws, so the overrides test them
  // first.
  std::function<void()> onUpdate;
  std::function<void()> onLateUpdate;

 protected:
  void Update() override {
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override {
    if (onLateUpdate) onLateUpdate();
  }
};

class TweenTest : public EngineTest {
 protected:
  // At normal time scale four steps make one second, so a tween of duration 1 ends on the fourth.
  void StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  // The Ref returned by Create is a temporary that is gone when this returns, yet the tests use
  // the transform for many frames. It is therefore not that Ref that keeps the object alive, and
  // the reference is valid until the object is destroyed.
  Transform& NewTransform(const char* name = "Mover") {
    return SceneObject::Create(name)->transform();
  }
};

TEST_F(TweenTest, ALinearMoveReachesItsEndAndCompletesOnce) {
  Transform& mover = NewTransform();
  int completions = 0;
  auto tween = Tween::Move(mover, {4, 0, 0}, 1);
  tween->SetEase(Ease::Linear).OnComplete([&] { ++completions; });

  struct Row {
    float x;
    TweenState state;
    int completions;
  };
  // Four units in one second make one unit per quarter-second frame. The fifth row steps once more
  // after the end, to show that the position holds and the completion does not run again.
  const Row rows[] = {{1, TweenState::Playing, 0},
                      {2, TweenState::Playing, 0},
                      {3, TweenState::Playing, 0},
                      {4, TweenState::Completed, 1},
                      {4, TweenState::Completed, 1}};
  for (const Row& row : rows) {
    StepFrames(1);
    EXPECT_FLOAT_EQ(mover.Position().x, row.x);
    EXPECT_EQ(tween->state(), row.state);
    EXPECT_EQ(completions, row.completions);
  }
  // The finished tween has left the active list although the test still holds a pointer to it.
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, TheDefaultEaseIsOutQuadAndEachKindMovesItsOwnValue) {
  auto& parent = SceneObject::Create("Parent")->transform();
  parent.SetPosition({10, 0, 0});
  Transform& local = NewTransform("Local");
  local.SetParent(&parent, false);
  Transform& scaled = NewTransform("Scaled");
  auto anchored = SceneObject::Create("Icon", TransformKind::Rect)->GetComponent<RectTransform>();

  // The returned pointers are dropped, and the tweens run on without them. At half time out-quad
  // gives 1 - 0.5^2 = 0.75: the local x is 2 * 0.75 = 1.5, the world x adds the parent's 10, the
  // scale goes from 1 to 1 + 2 * 0.75 = 2.5, and the anchored y is 8 * 0.75 = 6.
  Tween::MoveLocal(local, {2, 0, 0}, 1);
  Tween::Scale(scaled, 3, 1);
  Tween::MoveAnchored(*anchored, {0, 8}, 1);
  StepFrames(2);  // half way: out-quad gives 0.75 of the distance
  EXPECT_FLOAT_EQ(local.LocalPosition().x, 1.5f);
  EXPECT_FLOAT_EQ(local.Position().x, 11.5f);
  EXPECT_EQ(scaled.LocalScale(), Vector3(2.5f, 2.5f, 2.5f));
  EXPECT_FLOAT_EQ(anchored->AnchoredPosition().y, 6);
}

TEST_F(TweenTest, TheStartIsReadWhenTheDelayEndsAndLeftoverTimeCounts) {
  Transform& mover = NewTransform();
  auto tween = Tween::Move(mover, {10, 0, 0}, 1);
  // The first frame ends at 0.25 s, inside the delay. The second ends at 0.5 s, and the 0.2 s
  // beyond the delay must already count as play instead of being lost until the next frame.
  tween->SetEase(Ease::Linear).SetDelay(0.3f);
  StepFrames(1);
  EXPECT_EQ(tween->state(), TweenState::Delayed);
  mover.SetPosition({2, 0, 0});  // moved during the delay: the tween starts from here
  StepFrames(1);                  // 0.5 s in: 0.2 s of play
  EXPECT_EQ(tween->state(), TweenState::Playing);
  // With the start read at creation, x would be 10 * 0.2 = 2 here; read when the delay ends, it is
  // 3.6. The comparison has a tolerance because 0.3 and 0.2 are not exact in binary.
  EXPECT_NEAR(mover.Position().x, 2 + 8 * 0.2f, 1e-5f);
  tween->SetDelay(5);  // too late: the tween already plays
  EXPECT_FLOAT_EQ(tween->delay(), 0.3f);
}

TEST_F(TweenTest, LoopsRestartOrRunBackAndForth) {
  struct Case {
    LoopType type;
    int loops;
    std::vector<float> xs;  // after each frame: half of one loop
    TweenState end;
  };
  // On a frame that lands exactly on a loop's end, an unfinished Restart already shows the start
  // of the next loop (0, not 1), while the last loop holds its end value. Yoyo turns round
  // instead, so an even number of loops ends where it began and an odd number at the target. A
  // count of -1 never completes.
  const Case cases[] = {
      {LoopType::Restart, 2, {0.5f, 0, 0.5f, 1, 1}, TweenState::Completed},
      {LoopType::Yoyo, 2, {0.5f, 1, 0.5f, 0, 0}, TweenState::Completed},
      {LoopType::Yoyo, 3, {0.5f, 1, 0.5f, 0, 0.5f, 1}, TweenState::Completed},
      {LoopType::Restart, -1, {0.5f, 0, 0.5f, 0, 0.5f, 0}, TweenState::Playing},
  };
  for (const Case& c : cases) {
    // A new mover for each case, so x starts at 0 again.
    Transform& mover = NewTransform();
    auto tween = Tween::Move(mover, {1, 0, 0}, 2 * kFrame);
    tween->SetEase(Ease::Linear).SetLoops(c.loops, c.type);
    std::vector<float> xs;
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      StepFrames(1);
      xs.push_back(mover.Position().x);
    }
    // Whole vectors of floats are compared exactly, which works because a frame of 0.25 s in a
    // loop of 0.5 s gives halves.
    EXPECT_EQ(xs, c.xs) << "loops " << c.loops;
    EXPECT_EQ(tween->state(), c.end) << "loops " << c.loops;
    // Needed for the endless case, which would otherwise still be running after its row; the
    // others are already over.
    tween->Kill();
  }
}

TEST_F(TweenTest, KillStopsWhereItIsOrCompletesAndKillAllOfTakesOneTargetsTweens) {
  Transform& a = NewTransform("A");
  Transform& b = NewTransform("B");
  int completions = 0;
  auto stopped = Tween::Move(a, {4, 0, 0}, 1);
  stopped->SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  auto forever = Tween::Scale(a, 2, 1);
  forever->SetLoops(-1);
  auto delayed = Tween::Move(b, {0, 6, 0}, 1);
  // Adds 10 where the other completion adds 1, so the total tells which of the two ran.
  delayed->SetDelay(10).OnComplete([&] { completions += 10; });
  StepFrames(1);

  stopped->Kill();
  EXPECT_EQ(stopped->state(), TweenState::Killed);
  EXPECT_FLOAT_EQ(a.Position().x, 1);
  stopped->Kill(true);  // already over: nothing more happens
  EXPECT_EQ(completions, 0);

  // Ten seconds of delay remain, yet completing by force skips both the delay and the play: the
  // target jumps to y = 6 and the completion runs.
  delayed->Kill(true);
  EXPECT_EQ(delayed->state(), TweenState::Completed);
  EXPECT_FLOAT_EQ(b.Position().y, 6);
  EXPECT_EQ(completions, 10);

  EXPECT_EQ(Tween::KillAllOf(b), 0);
  // The result counts the tweens this call ended, so the move killed above is not in it.
  // Completing an endless loop puts its target at the end value, here a scale of 2.
  EXPECT_EQ(Tween::KillAllOf(a, true), 1) << "only the endless scale is still active";
  EXPECT_EQ(a.LocalScale(), Vector3(2, 2, 2));
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, ATweenDiesQuietlyWithItsTargetAndACompletionWithItsOwner) {
  Transform& doomed = NewTransform("Doomed");
  Transform& kept = NewTransform("Kept");
  auto owner = SceneObject::Create("Owner");
  int calls = 0;
  // Two lifetimes are told apart. Destroying the target kills the tween itself; destroying the
  // owner of a completion silences that callback while the tween runs on to its end. The five
  // frames stepped are enough for both durations, so a count of 0 is not just a matter of stopping
  // early.
  auto withTarget = Tween::Move(doomed, {1, 0, 0}, 1);
  withTarget->OnComplete([&] { ++calls; });
  auto withOwner = Tween::Move(kept, {1, 0, 0}, 0.5f);
  withOwner->OnComplete(owner, [&calls](SceneObject&) { ++calls; });
  StepFrames(1);
  Object::Destroy(&doomed.sceneObject());
  Object::DestroyImmediate(owner.Get());
  StepFrames(4);
  EXPECT_EQ(withTarget->state(), TweenState::Killed);
  EXPECT_EQ(withOwner->state(), TweenState::Completed);
  EXPECT_FLOAT_EQ(kept.Position().x, 1);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ConsoleTexts().empty());
}

TEST_F(TweenTest, ATargetMayBeDestroyedInItsOwnCompletion) {
  Transform& now = NewTransform("Now");
  Transform& later = NewTransform("Later");
  // Refs turn false once their object is gone, so they can be tested after the destruction, where
  // the Transform references could no longer be used. The completions capture them by value.
  const Ref<SceneObject> nowObject(&now.sceneObject());
  const Ref<SceneObject> laterObject(&later.sceneObject());
  // Both tweens last one frame. One completion destroys its target on the spot, while the tween is
  // still being finished, and the other leaves it to Destroy. The second frame then runs with both
  // targets gone and must log nothing.
  Tween::Move(now, {1, 0, 0}, 0.25f)->OnComplete([nowObject] {
    Object::DestroyImmediate(nowObject.Get());
  });
  Tween::Scale(later, 0, 0.25f)->OnComplete([laterObject] { Object::Destroy(laterObject.Get()); });
  StepFrames(2);
  EXPECT_FALSE(nowObject);
  EXPECT_FALSE(laterObject);
  EXPECT_TRUE(ConsoleTexts().empty());
}

TEST_F(TweenTest, AFailingSetterOrCompletionEndsOnlyThatTween) {
  auto owner = SceneObject::Create("Gauge");
  float value = 0;
  // Its setter throws the first time it plays, so the tween is killed long before its one second
  // is up.
  auto failing = Tween::To(
      Ref<Object>(owner.Get()), [] { return 0.0f; },
      [](float) { throw std::runtime_error("setter broke"); }, 1, 1);
  auto fine = Tween::To(
      Ref<Object>(owner.Get()), [&] { return value; }, [&](float v) { value = v; }, 1, 0.5f);
  fine->SetEase(Ease::Linear).OnComplete([] { throw std::runtime_error("callback broke"); });
  StepFrames(2);
  EXPECT_EQ(failing->state(), TweenState::Killed);
  // A throwing completion does not change the outcome: the value had arrived before the callback
  // ran.
  EXPECT_EQ(fine->state(), TweenState::Completed);
  EXPECT_FLOAT_EQ(value, 1);
  // Exactly two lines over two frames: the failing setter is reported once and not called again.
  EXPECT_THAT(ConsoleTexts(), ElementsAre("Tween of 'Gauge' failed: setter broke",
                                          "Tween completion of 'Gauge' failed: callback broke"));
  EXPECT_THROW(Tween::To(nullptr, [] { return 0.0f; }, [](float) {}, 1, 1), std::invalid_argument);
}

TEST_F(TweenTest, ATweenMadeInAFrameStartsInTheNextAndRunsBeforeLateUpdate) {
  Transform& mover = NewTransform();
  auto caller = SceneObject::Create("Caller")->AddComponent<Caller>();
  std::vector<float> seenInLateUpdate;
  bool made = false;
  caller->onUpdate = [&] {
    // The flag limits this to one tween; without it each Update would add another. Made during the
    // first frame, the tween first moves in the second, so LateUpdate sees 0, then 0.5, then 1.
    // Those values also show that the tween step of a frame comes before its LateUpdate.
    if (!made) Tween::Move(mover, {1, 0, 0}, 0.5f)->SetEase(Ease::Linear);
    made = true;
  };
  caller->onLateUpdate = [&] { seenInLateUpdate.push_back(mover.Position().x); };
  StepFrames(3);
  EXPECT_THAT(seenInLateUpdate, ElementsAre(0.0f, 0.5f, 1.0f));

  // At time scale 0 the tween gets no time: four frames would otherwise make a second, twice its
  // duration.
  Time::SetTimeScale(0);
  auto frozen = Tween::Move(mover, {0, 0, 0}, 0.5f);
  StepFrames(4);
  EXPECT_FLOAT_EQ(mover.Position().x, 1);
  EXPECT_TRUE(frozen->IsActive());
}

// Uses no fixture, because it has to end one Runtime with a tween still active and then start
// another. The count is read only once the second exists, so the test leaves open which of the two
// steps clears the list.
TEST(TweenWorldTest, ANewWorldDropsEveryTween) {
  {
    Runtime runtime;
    Tween::Move(SceneObject::Create("Mover")->transform(), {1, 0, 0}, 1);
    EXPECT_EQ(Tween::ActiveCount(), 1);
  }
  Runtime runtime;
  EXPECT_EQ(Tween::ActiveCount(), 0);
}

}  // namespace
}  // namespace Engine::Testing
