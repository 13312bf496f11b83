// Lifecycle order, deferred destruction and Ref, and delayed calls.
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "engine/scene_object.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks when hooks, destruction, the clocks and delayed calls take effect, by running frames and
// comparing what was recorded. Recorder components append entries such as "a.Update" to a shared
// log, and the tests compare it in full or filtered to one hook, so an extra or misplaced call
// fails as well as a lost one. TakeLog empties the log, so each check covers only what happened
// since the last one. The clock and delayed call tests further down use fixtures of their own with
// the default fixed step, and count steps and frames instead of reading the log.
class LifecycleTest : public EngineTest {
 protected:
  // One fixed step per frame, so FixedUpdate shows in every frame.
  LifecycleTest() { Time::SetFixedDeltaTime(1.0f / 60.0f); }
  // Moves the entries out and leaves an empty log behind, so two calls in a row never return the
  // same entry twice.
  std::vector<std::string> TakeLog() { return std::exchange(log, {}); }
};

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrder) {
  auto object = SceneObject::Create("A");
  // Awake and OnEnable run inside AddComponent when the object is active; Start waits for the next
  // frame.
  object->AddComponent<Recorder>(log, "a");
  EXPECT_THAT(TakeLog(), ElementsAre("a.Awake", "a.OnEnable"));

  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));

  // Only marks the object. It still goes through every pass of the next frame, and OnDisable and
  // OnDestroy follow after LateUpdate.
  Object::Destroy(object.Get());
  EXPECT_THAT(TakeLog(), IsEmpty()) << "destruction waits for the end of the frame";
  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                                     "a.OnDestroy"));
}

TEST_F(LifecycleTest, PassesRunInCreationOrderAndStartPrecedesTheFirstUpdate) {
  auto first = SceneObject::Create("First");
  first->AddComponent<Recorder>(log, "a");
  Step();
  auto second = SceneObject::Create("Second");
  second->AddComponent<Recorder>(log, "b");
  // Made after b but on the older object. The expected order a, b, c shows that creation order
  // counts across all objects and is not kept object by object.
  first->AddComponent<Recorder>(log, "c");
  TakeLog();
  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("b.Start", "c.Start", "a.FixedUpdate", "b.FixedUpdate",
                                     "c.FixedUpdate", "a.Update", "b.Update", "c.Update",
                                     "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"));
}

// A Start that enables components: one the start phase has passed and one made during the
// phase wait for the next frame; one it has still to reach starts in the same phase.
TEST_F(LifecycleTest, ComponentsEnabledByAStartStartInCreationOrderThisFrameOrTheNext) {
  // Runs whatever function the test hands it from inside the start phase. The function must be set
  // before the first frame, since Start calls it without a check.
  class Starter : public Component {
   public:
    std::function<void()> onStart;

   protected:
    void Start() override { onStart(); }
  };
  auto object = SceneObject::Create("A");
  auto early = object->AddComponent<Recorder>(log, "early");
  early->SetEnabled(false);
  auto starter = object->AddComponent<Starter>();
  auto late = object->AddComponent<Recorder>(log, "late");
  late->SetEnabled(false);
  // Runs while the start phase is at the starter, the second of the three components. Late lies
  // ahead of it and early behind it, and they are enabled in the opposite order to show that the
  // order of the calls doesn't matter.
  starter->onStart = [this, early, late] {
    late->SetEnabled(true);
    early->SetEnabled(true);
    SceneObject::Create("B")->AddComponent<Recorder>(log, "made");
  };
  // Keeps only the Start entries and drops the rest, emptying the log on the way. The first call
  // below is made just to throw away the entries of the setup.
  const auto starts = [this] {
    std::vector<std::string> started;
    for (const std::string& entry : TakeLog()) {
      if (entry.ends_with(".Start")) started.push_back(entry);
    }
    return started;
  };
  starts();
  Step();
  EXPECT_THAT(starts(), ElementsAre("late.Start"));
  Step();
  // Both were left over from the frame before; early goes first because it was created first,
  // although both became ready in the same Start.
  EXPECT_THAT(starts(), ElementsAre("early.Start", "made.Start"));
  Step();
  EXPECT_THAT(starts(), IsEmpty());
}

// Components enabled out of their creation order between two frames start in creation order.
TEST_F(LifecycleTest, ComponentsEnabledOutOfOrderStartInCreationOrder) {
  auto object = SceneObject::Create("A");
  std::vector<Ref<Recorder>> recorders;
  for (const char* name : {"a", "b", "c", "d"}) {
    recorders.push_back(object->AddComponent<Recorder>(log, name));
    // Disabled before any frame has run, so none of the four has started when they are enabled
    // below.
    recorders.back()->SetEnabled(false);
  }
  // Enables c, a, d and b in that order. Starting them in the order of these calls would fail the
  // check.
  for (const int index : {2, 0, 3, 1}) recorders[index]->SetEnabled(true);
  TakeLog();
  Step();
  std::vector<std::string> started;
  for (const std::string& entry : TakeLog()) {
    if (entry.ends_with(".Start")) started.push_back(entry);
  }
  EXPECT_THAT(started, ElementsAre("a.Start", "b.Start", "c.Start", "d.Start"));
}

// A component that starts after ones made later still runs before them in every pass, also
// with gaps in the lists from components destroyed on the way.
TEST_F(LifecycleTest, AComponentThatStartsLateTakesItsPlaceInCreationOrder) {
  auto object = SceneObject::Create("A");
  auto early = object->AddComponent<Recorder>(log, "early");
  // Keeps early from starting while gone and late do, so it joins the passes later than components
  // made after it.
  early->SetEnabled(false);
  auto gone = object->AddComponent<Recorder>(log, "gone");
  object->AddComponent<Recorder>(log, "late");
  Step();
  // Leaves a gap between early and late. The next Step carries out the destruction, and TakeLog
  // then drops its entries.
  Object::Destroy(gone.Get());
  Step();
  TakeLog();
  early->SetEnabled(true);
  Step();
  // Early was enabled last but still comes before late in each pass, so it was put in by creation
  // order and not added at the end.
  EXPECT_THAT(TakeLog(), ElementsAre("early.OnEnable", "early.Start", "early.FixedUpdate", "late.FixedUpdate",
                                     "early.Update", "late.Update", "early.LateUpdate", "late.LateUpdate"));
  object->AddComponent<Recorder>(log, "new");
  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("new.Awake", "new.OnEnable", "new.Start", "early.FixedUpdate", "late.FixedUpdate",
                                     "new.FixedUpdate", "early.Update", "late.Update", "new.Update",
                                     "early.LateUpdate", "late.LateUpdate", "new.LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectsWaitForActivationAndDisabledComponentsSkipPasses) {
  auto object = SceneObject::Create("A");
  object->SetActive(false);
  // Neither Awake nor OnEnable runs on an inactive object. Both are made up for in
  // SetActive(true), before any frame.
  auto recorder = object->AddComponent<Recorder>(log, "a");
  EXPECT_THAT(TakeLog(), IsEmpty());
  object->SetActive(true);
  EXPECT_THAT(TakeLog(), ElementsAre("a.Awake", "a.OnEnable"));

  recorder->SetEnabled(false);
  EXPECT_THAT(TakeLog(), ElementsAre("a.OnDisable"));
  Step();
  EXPECT_THAT(TakeLog(), IsEmpty()) << "no Start or passes while disabled";
  // OnEnable runs at once, while Start, which has never run so far, comes with the next frame.
  // Awake is not repeated.
  recorder->SetEnabled(true);
  Step();
  EXPECT_THAT(TakeLog(),
              ElementsAre("a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));

  // A child follows its parent's activation.
  auto child = SceneObject::Create("Child");
  child->transform().SetParent(&object->transform());
  child->AddComponent<Recorder>(log, "child");
  TakeLog();
  // OnDisable goes from the parent down to the child. Only the child's state in the hierarchy
  // changes; its own flag stays on, as the two checks below show.
  object->SetActive(false);
  EXPECT_THAT(TakeLog(), ElementsAre("a.OnDisable", "child.OnDisable"));
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
}

// A class between Component and the one that overrides a hook leaves it to the override; the
// passes skip only the components whose class keeps the base's empty hook.
class Plain : public Component {};
class LateOnly : public Plain {
 public:
  // Takes a counter owned by the test, which has to outlive the last frame in which this component
  // runs.
  explicit LateOnly(int& count) : count_(&count) {}

 protected:
  void LateUpdate() override { ++*count_; }

 private:
  int* count_;
};

TEST_F(LifecycleTest, PassesSkipOnlyTheHooksAClassLeavesEmpty) {
  int late = 0;
  auto object = SceneObject::Create("A");
  object->AddComponent<Plain>();
  object->AddComponent<LateOnly>(late);
  object->AddComponent<Recorder>(log, "a");
  TakeLog();
  for (int frame = 0; frame < 3; ++frame) Step();
  EXPECT_EQ(late, 3);
  EXPECT_THAT(TakeLog(), ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate", "a.FixedUpdate",
                                     "a.Update", "a.LateUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"));

  // Components made once the classes are known: the plain one is left out from the start,
  // the one deriving from it still gets its hook, and so does one that starts disabled.
  int laterLate = 0;
  object->AddComponent<Plain>();
  object->AddComponent<LateOnly>(laterLate);
  // Shares its counter with the component above, so the sum tells how many of the two ran: 1 in
  // the frame where this one is disabled, then 2 more once it is enabled, which makes 3.
  auto disabled = object->AddComponent<LateOnly>(laterLate);
  disabled->SetEnabled(false);
  Step();
  EXPECT_EQ(laterLate, 1);
  disabled->SetEnabled(true);
  Step();
  EXPECT_EQ(laterLate, 3);
  // The first component ran through all of it: three frames in the loop and the two after it.
  EXPECT_EQ(late, 5);
}

TEST_F(LifecycleTest, AConstructionScopeHoldsAwakeUntilTheTreeIsBuilt) {
  {
    // While the scope is open, AddComponent holds back Awake and OnEnable. They run when the block
    // closes, so an Awake can already see the parents and children that were set up after its
    // component was added.
    ConstructionScope scope;
    auto root = SceneObject::Create("Root");
    root->AddComponent<Recorder>(log, "root");
    auto child = SceneObject::Create("Child");
    child->transform().SetParent(&root->transform());
    child->AddComponent<Recorder>(log, "child");
    EXPECT_THAT(log, IsEmpty());
  }
  // Each component gets its Awake and OnEnable as a pair before the next one, and the parent goes
  // before the child.
  EXPECT_THAT(TakeLog(),
              ElementsAre("root.Awake", "root.OnEnable", "child.Awake", "child.OnEnable"));
}

TEST_F(LifecycleTest, DestructionIsDeferredAndRefsTurnNull) {
  auto parent = SceneObject::Create("Parent");
  auto child = SceneObject::Create("Child");
  child->transform().SetParent(&parent->transform());
  Ref<Recorder> recorder = child->AddComponent<Recorder>(log, "child");
  // A second reference to the same object. It must turn null together with the first, although
  // only the pointer of the first is passed to Destroy.
  Ref<SceneObject> copy = parent;

  Object::Destroy(parent.Get());
  EXPECT_TRUE(parent) << "still usable for the rest of the frame";
  EXPECT_TRUE(parent->DestroyRequested());
  Step();

  // Destroying the parent takes the child and the child's component with it, so all four
  // references are null after one frame.
  for (bool alive : {static_cast<bool>(parent), static_cast<bool>(copy),
                     static_cast<bool>(child), static_cast<bool>(recorder)}) {
    EXPECT_FALSE(alive);
  }
  EXPECT_TRUE(parent == nullptr);
  EXPECT_EQ(parent.Get(), nullptr);
  // Going through a dead reference throws instead of touching memory that is gone.
  EXPECT_THROW(parent->Name(), MissingObjectError);
  EXPECT_THROW(recorder->Enabled(), MissingObjectError);
  EXPECT_FALSE(SceneObject::Find("Parent"));
  // A new object never revives an old reference, even in the same slot.
  auto next = SceneObject::Create("Next");
  EXPECT_FALSE(parent);
  // One reference is live and the other dead, so they must differ even if the new object took over
  // the slot of the old one.
  EXPECT_NE(next, copy);
  Object::Destroy(parent.Get());  // ignored
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  auto object = SceneObject::Create("A");
  auto recorder = object->AddComponent<Recorder>(log, "a");
  Step();
  TakeLog();
  Object::Destroy(recorder.Get());
  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                                     "a.OnDestroy"));
  EXPECT_FALSE(recorder);
  EXPECT_TRUE(object);
  // The transform counts as a component, so an object with nothing else on it reports 1.
  EXPECT_EQ(object->ComponentCount(), 1u) << "only the transform is left";
}

TEST_F(LifecycleTest, DelayedDestructionCountsScaledTime) {
  auto object = SceneObject::Create("A");
  Object::Destroy(object.Get(), 0.5f);
  // Set after Destroy was called and still stretches the delay: what counts is the scaled time
  // that passes, not a frame fixed in advance. A frame of 1/60 s now adds 1/120 s, so 59 frames
  // give about 0.492 s and the 60th reaches 0.5 s.
  Time::SetTimeScale(0.5f);
  Step(59);
  EXPECT_TRUE(object) << "0.49 s of scaled time have passed";
  Step(1);
  EXPECT_FALSE(object);
}

class Thrower : public Component {
 protected:
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(LifecycleTest, AnExceptionInAHookIsReportedAndThePassGoesOn) {
  // Made before Good, so its Update throws first and Good's Update only runs if the pass carries
  // on.
  SceneObject::Create("Bad")->AddComponent<Thrower>();
  SceneObject::Create("Good")->AddComponent<Recorder>(log, "good");
  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("good.Awake", "good.OnEnable", "good.Start",
                                     "good.FixedUpdate", "good.Update", "good.LateUpdate"));
  EXPECT_THAT(ConsoleTexts(), ElementsAre("Update of 'Bad' failed: boom"));
}

// Destroys another object at once from its Update.
class OtherDestroyer : public Component {
 public:
  // Null in the first frame, so that Update does nothing until the test sets a target, and null
  // again once the target is destroyed, so it acts only once.
  Ref<SceneObject> target;

 protected:
  void Update() override {
    if (target) Object::DestroyImmediate(target.Get());
  }
};

TEST_F(LifecycleTest, AnObjectDestroyedAtOnceByAnEarlierHookLeavesTheRestOfEveryPass) {
  // Created first, so its Update comes before that of the victim in the same pass.
  auto destroyer = SceneObject::Create("Destroyer")->AddComponent<OtherDestroyer>();
  auto victim = SceneObject::Create("Victim");
  victim->AddComponent<Plain>();
  victim->AddComponent<Recorder>(log, "victim");
  SceneObject::Create("After")->AddComponent<Recorder>(log, "after");
  Step();
  TakeLog();
  destroyer->target = victim;
  Step();
  EXPECT_FALSE(victim);
  // The victim's FixedUpdate was over before the destroyer's Update ran. OnDisable and OnDestroy
  // come right in the middle of the update pass, and the victim gets neither the Update nor the
  // LateUpdate still ahead of it.
  EXPECT_THAT(TakeLog(), ElementsAre("victim.FixedUpdate", "after.FixedUpdate", "victim.OnDisable",
                                     "victim.OnDestroy", "after.Update", "after.LateUpdate"));
  Step();
  EXPECT_THAT(TakeLog(), ElementsAre("after.FixedUpdate", "after.Update", "after.LateUpdate"));
}

// Destroys an object at once from one of its hooks: its own object or its parent.
class HookDestroyer : public Component {
 public:
  enum class Hook { OnEnable, OnDisable, OnDestroy, Update };
  // The one hook that acts; the others return without effect. With parent set, the object needs a
  // parent in the hierarchy, because Act goes straight through it.
  Hook hook = Hook::Update;
  bool parent = false;
  // Keeps the component quiet during setup, when OnEnable already runs once, and is cleared by the
  // first action.
  bool armed = false;
  bool throwAfter = false;

 protected:
  void OnEnable() override { Act(Hook::OnEnable); }
  void OnDisable() override { Act(Hook::OnDisable); }
  void OnDestroy() override { Act(Hook::OnDestroy); }
  void Update() override { Act(Hook::Update); }

 private:
  void Act(Hook now) {
    if (!armed || now != hook) return;
    // Cleared before the destruction, so the component acts once even if the same hook is reached
    // again later.
    armed = false;
    SceneObject& target = parent ? transform().Parent()->sceneObject() : sceneObject();
    Object::DestroyImmediate(&target);
    // Thrown after the destruction was asked for, to show that the error is still reported with
    // the object's name.
    if (throwAfter) throw std::runtime_error("after the destruction");
  }
};

// An object destroyed at once from a hook of a component in it (its own, or a child's) is
// destroyed at the end of the frame instead, with a warning: the hook still runs on it.
TEST_F(LifecycleTest, DestroyImmediateFromAHookInsideTheObjectWaitsForTheEndOfTheFrame) {
  using Hook = HookDestroyer::Hook;
  struct Case {
    const char* what;
    Hook hook;
    bool parent;
    bool throwAfter;
  };
  const Case cases[] = {
      {"OnEnable destroys its own object", Hook::OnEnable, false, false},
      {"OnDisable destroys the parent", Hook::OnDisable, true, false},
      {"Update destroys its own object and throws", Hook::Update, false, true},
      {"OnDestroy destroys the parent", Hook::OnDestroy, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case expects exactly one warning, so those of the case before must be gone.
    Console::ClearEntries();
    Ref<SceneObject> parent = SceneObject::Create("Parent");
    Ref<SceneObject> child = SceneObject::Create("Child");
    child->transform().SetParent(&parent->transform());
    auto destroyer = child->AddComponent<HookDestroyer>();
    destroyer->hook = c.hook;
    destroyer->parent = c.parent;
    destroyer->throwAfter = c.throwAfter;
    // Gets the first frame out of the way before arming, so that only the trigger below sets off
    // the hook.
    Step();
    destroyer->armed = true;
    // Copied from the reference that should turn null: the parent or the child, whichever the hook
    // destroys.
    Ref<SceneObject> target = c.parent ? parent : child;
    switch (c.hook) {
      case Hook::OnEnable:
        // The first OnEnable ran in AddComponent, unarmed. Switching the object off and on brings
        // a second one.
        child->SetActive(false);
        child->SetActive(true);
        break;
      case Hook::OnDisable: destroyer->SetEnabled(false); break;
      // Called from outside any hook, so the child goes at once. Its OnDestroy then asks for the
      // parent, and that request is the one that has to wait.
      case Hook::OnDestroy: Object::DestroyImmediate(child.Get()); break;
      case Hook::Update: Step(); break;
    }
    // The Update case has already run its whole frame in the switch, and the target went at the
    // end of it. The other hooks fired between frames, so the target is still there until a frame
    // ends.
    if (c.hook != Hook::Update) {
      EXPECT_TRUE(target) << "still there until the end of the frame";
      Step();
    }
    EXPECT_FALSE(target);
    // Holds in all cases: the child is the target itself, went with its parent, or was destroyed
    // by the switch.
    EXPECT_FALSE(child);
    EXPECT_THAT(ConsoleTexts(ConsoleEntryKind::Warning),
                ElementsAre("DestroyImmediate of '" + std::string(c.parent ? "Parent" : "Child") +
                            "' waits for the end of the frame: a hook of it is running"));
    if (c.throwAfter) {
      EXPECT_THAT(ConsoleTexts(), ElementsAre("Update of 'Child' failed: after the destruction"));
    }
    // Where the child alone was destroyed the parent is still there, and it is removed before the
    // next case builds its own.
    if (parent) Object::DestroyImmediate(parent.Get());
  }
}

TEST_F(LifecycleTest, QuitCallsOnApplicationQuitOnce) {
  SceneObject::Create("A")->AddComponent<Recorder>(log, "a");
  TakeLog();
  runtime.Quit();
  runtime.Quit();
  EXPECT_THAT(TakeLog(), ElementsAre("a.OnApplicationQuit"));
}

// ---- clocks and fixed steps ----

class FixedCounter : public Component {
 public:
  int steps = 0;
  // The DeltaTime seen in the latest fixed step. It stays 0 if no step ever ran.
  float stepDelta = 0;

 protected:
  void FixedUpdate() override {
    ++steps;
    stepDelta = Time::DeltaTime();
  }
};

struct ClockCase {
  const char* name;
  float frameTime;
  float timeScale;
  int frames;
  int fixedSteps;     // at the default fixed step of 0.02 s
  double scaledTime;  // after the frames
};

class ClockTest : public EngineTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTest, FixedStepsFollowScaledTime) {
  const auto& param = GetParam();
  Time::SetTimeScale(param.timeScale);
  auto counter = SceneObject::Create("Counter")->AddComponent<FixedCounter>();
  // Gives each frame its length explicitly, so the results don't depend on the machine.
  for (int i = 0; i < param.frames; ++i) runtime.Step(param.frameTime);
  EXPECT_EQ(Time::FrameCount(), param.frames);
  EXPECT_EQ(counter->steps, param.fixedSteps);
  EXPECT_NEAR(Time::ScaledTimeAsDouble(), param.scaledTime, 1e-4);
  if (param.fixedSteps > 0) {
    // During a fixed step DeltaTime is the length of that step, not of the frame around it.
    EXPECT_FLOAT_EQ(counter->stepDelta, 0.02f) << "DeltaTime inside a fixed step";
  }
}

// The steps are the scaled time divided by 0.02 s: 60 frames of 1/60 s make 1 s and 50 steps, and
// half speed makes 25. Ten frames of 0.05 s hold two and a half steps each, and the remainder
// carries over, which gives 25 in all. With the cap, three frames of 1 s count as 1/3 s each, so
// again 1 s and 50 steps.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockTest,
    ::testing::Values(ClockCase{"SixtyFramesASecond", 1.0f / 60.0f, 1, 60, 50, 1.0},
                      ClockCase{"LongFramesRunSeveralSteps", 0.05f, 1, 10, 25, 0.5},
                      ClockCase{"HalfSpeed", 1.0f / 60.0f, 0.5f, 60, 25, 0.5},
                      ClockCase{"Frozen", 1.0f / 60.0f, 0, 60, 0, 0.0},
                      ClockCase{"FramesAreCappedAtAThirdOfASecond", 1.0f, 1, 3, 50, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, RealTimeIgnoresTheScaleAndBadSettingsAreRefused) {
  Time::SetTimeScale(0.25f);
  Step(60);
  EXPECT_NEAR(Time::UnscaledTimeAsDouble(), 1.0, 1e-4);
  EXPECT_NEAR(Time::ScaledTimeAsDouble(), 0.25, 1e-4);
  EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.25f / 60.0f);
  // Only a negative scale is refused; 0 is allowed and freezes scaled time.
  EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
  EXPECT_THROW(Time::SetFixedDeltaTime(0), std::invalid_argument);
}

// Only lower bounds here: a sleep lasts at least as long as asked, however busy the machine.
TEST(RealTimeRuntime, SleepsToTheTargetRateAndCountsTheTimeThatPassed) {
  Runtime runtime(RuntimeOptions{.frameDeltaTime = 0.01f, .realTime = true});
  const auto start = std::chrono::steady_clock::now();
  const std::int64_t frames = runtime.RunFor(0.05);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Five frames of 0.01 s fill the 0.05 s, and the bound leaves room for one more.
  EXPECT_LE(frames, 6) << "no frame is shorter than the target frame time";
  // One frame is left out of the count and a millisecond is allowed for rounding: 6 frames must
  // have taken at least 0.049 s.
  EXPECT_GE(wall, 0.01 * static_cast<double>(frames - 1) - 1e-3);
  EXPECT_GE(Time::UnscaledTimeAsDouble(), 0.05 - 1e-6);
  EXPECT_GE(Time::UnscaledDeltaTime(), 0.01f - 1e-4f);

  // An explicit frame time never sleeps, in either mode.
  const double before = Time::UnscaledTimeAsDouble();
  runtime.Step(0.25f);
  EXPECT_NEAR(Time::UnscaledTimeAsDouble() - before, 0.25, 1e-6);
}

// Lower bounds only, as above.
TEST(RealTimeRuntime, TheTargetFrameRateReplacesTheFrameTimeOfTheOptions) {
  {
    // Lives in its own block, so it is gone before the next runtime starts. The rate of 10 set
    // here must not reach that one.
    Runtime headless;
    Runtime::SetTargetFrameRate(10);
    headless.Step();
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 1.0f / 60.0f) << "headless runs keep their fixed frame time";
    EXPECT_THROW(Runtime::SetTargetFrameRate(-1), std::invalid_argument);
  }
  // These options alone would allow about 100 frames in 0.1 s, so the bound of 6 below holds only
  // if the rate of 50, a frame of 0.02 s, takes their place.
  Runtime runtime(RuntimeOptions{.frameDeltaTime = 0.001f, .realTime = true});
  EXPECT_EQ(Runtime::TargetFrameRate(), 0) << "a new runtime starts from its options";
  Runtime::SetTargetFrameRate(50);
  const std::int64_t frames = runtime.RunFor(0.1);
  EXPECT_LE(frames, 6);
  EXPECT_GE(Time::UnscaledDeltaTime(), 0.02f - 1e-4f);
}

// ---- delayed calls ----

class Host : public Component {};

struct DelayedCallCase {
  const char* name;
  float delay;
  float repeat;  // 0: a single call
  float timeScale;
  std::vector<std::int64_t> frames;  // frames in which the call runs, over 12 frames
};

class DelayedCallTest : public EngineTest,
                        public ::testing::WithParamInterface<DelayedCallCase> {};

TEST_P(DelayedCallTest, RunsInTheExpectedFrames) {
  const auto& param = GetParam();
  // Frames of 0.05 s make the figures readable.
  Time::SetTimeScale(param.timeScale);
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  std::vector<std::int64_t> ran;
  // Records the number of the frame it runs in, so the test compares when the call ran and not
  // just how often.
  auto call = [&] { ran.push_back(Time::FrameCount()); };
  if (param.repeat > 0) {
    host->InvokeRepeating("tick", param.delay, param.repeat, call);
  } else {
    host->Invoke("tick", param.delay, call);
  }
  for (int i = 0; i < 12; ++i) runtime.Step(0.05f);
  EXPECT_EQ(ran, param.frames);
}

// At 0.05 s a frame, a delay of 0.2 s is reached in frame 4, and at half speed in frame 8. The
// repeating call is first due after 0.1 s, in frame 2, and then every four frames: 6, 10, and 14,
// which lies past the 12 frames run. A delay of 0 waits for frame 1 and doesn't run inside Invoke.
INSTANTIATE_TEST_SUITE_P(
    Delays, DelayedCallTest,
    ::testing::Values(
        DelayedCallCase{"ZeroDelayRunsInTheNextFrame", 0, 0, 1, {1}},
        DelayedCallCase{"DueAtTheFrameThatReachesTheDelay", 0.2f, 0, 1, {4}},
        DelayedCallCase{"HalfSpeedTakesTwiceTheFrames", 0.2f, 0, 0.5f, {8}},
        DelayedCallCase{"FrozenTimeNeverRuns", 0.2f, 0, 0, {}},
        DelayedCallCase{"Repeating", 0.1f, 0.2f, 1, {2, 6, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, DelayedCallsCancelKeepRunningWhileDisabledAndEndWithTheComponent) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  int kept = 0;
  int cancelled = 0;
  host->Invoke("kept", 0.1f, [&] { ++kept; });
  host->Invoke("cancelled", 0.1f, [&] { ++cancelled; });
  EXPECT_TRUE(host->IsInvoking("cancelled"));
  host->CancelInvoke("cancelled");
  EXPECT_FALSE(host->IsInvoking("cancelled"));
  // Neither the disabled component nor the inactive object holds up its calls. One frame of 0.2 s
  // then carries the time past the 0.1 s delay.
  host->SetEnabled(false);
  host->sceneObject().SetActive(false);
  runtime.Step(0.2f);
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(cancelled, 0);

  int afterDestroy = 0;
  host->InvokeRepeating("tick", 0, 0.05f, [&] { ++afterDestroy; });
  // Asked for before the first call is due. The component lasts until the end of the next frame,
  // so the call runs once there and not in the four frames after it.
  Object::Destroy(host.Get());
  for (int i = 0; i < 5; ++i) runtime.Step(0.05f);
  EXPECT_EQ(afterDestroy, 1) << "it ran once in the frame the component was destroyed at";
}

}  // namespace
}  // namespace Engine::Testing
