// Routines: the frame each wait resumes in, in scaled and real time, and how routines end.
#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

#include "engine/async_operation.h"
#include "engine/routine.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Starts routines on a host component, steps the engine frame by frame and checks in which frame
// each one resumes and with what status it ends. The parameterized test runs every kind of wait in
// its table through WaitThenNote, which awaits the wait as a nested routine and then notes the
// frame. The other tests cover requests, the place of the end of the frame, stopping and failure.
// A routine runs up to its first wait inside StartRoutine, so frames are counted from there.
class Host : public Component {};

// Notes the frame (and whether it was the end of the frame) when the wait is over.
struct Resumed {
  // Stays -1 if the wait never ends.
  std::int64_t frame = -1;
};

// The function is taken by value and so lives in the coroutine's frame across the wait. The result
// is held by reference and must outlive the routine.
Routine WaitThenNote(std::function<Routine()> waitBody, Resumed& resumed) {
  co_await waitBody();
  resumed.frame = Time::FrameCount();
}

struct WaitCase {
  const char* name;
  std::function<Routine()> wait;
  std::int64_t frame;  // the frame it resumes in, time scale 0.5, 60 frames a second
};

// The argument only selects the wait and is not read.
Routine Wait(NextFrame) { co_await NextFrame{}; }

class RoutineWaitTest : public EngineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWaitTest, ResumesInTheExpectedFrame) {
  Time::SetTimeScale(0.5f);
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  Resumed resumed;
  auto handle = host->StartRoutine(WaitThenNote(GetParam().wait, resumed));
  EXPECT_EQ(handle.Status(), RoutineStatus::Waiting);
  // The limit turns a wait that never ends into a failed check instead of a hang; the longest case
  // needs 60 steps.
  for (int i = 0; i < 200 && handle.IsRunning(); ++i) Step();
  EXPECT_EQ(handle.Status(), RoutineStatus::Done);
  EXPECT_EQ(resumed.frame, GetParam().frame);
}

// The routine starts before frame 1. At half speed 0.5 scaled seconds take one real second, 60
// frames, while 0.5 real seconds take 30. The nested case ends in frame 2, one for each inner
// wait, so entering and leaving an inner routine costs no frame.
INSTANTIATE_TEST_SUITE_P(
    Waits, RoutineWaitTest,
    ::testing::Values(
        WaitCase{"NextFrame", [] { return Wait(NextFrame{}); }, 1},
        WaitCase{"EndOfFrame", []() -> Routine { co_await EndOfFrame{}; }, 1},
        WaitCase{"ZeroSecondsStillWaitsAFrame", []() -> Routine { co_await WaitSeconds{0}; }, 1},
        WaitCase{"ScaledSecondsAtHalfSpeed", []() -> Routine { co_await WaitSeconds{0.5f}; }, 60},
        WaitCase{"RealSecondsIgnoreTheScale",
                 []() -> Routine { co_await WaitRealSeconds{0.5f}; }, 30},
        WaitCase{"Until", []() -> Routine {
                   co_await WaitUntil{[] { return Time::FrameCount() >= 5; }};
                 }, 5},
        WaitCase{"While", []() -> Routine {
                   co_await WaitWhile{[] { return Time::FrameCount() < 7; }};
                 }, 7},
        WaitCase{"NestedRoutineRunsInPlace", []() -> Routine {
                   co_await Wait(NextFrame{});
                   co_await Wait(NextFrame{});
                 }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ARoutineAwaitingARequestResumesTheFrameAfterItIsDone) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  AsyncOperation request;
  std::int64_t resumedAt = -1;
  // The lambda takes its references as parameters and captures nothing: the lambda object dies at
  // the end of this statement, while parameters are kept in the coroutine's frame.
  host->StartRoutine([](AsyncOperation& op, std::int64_t& at) -> Routine {
    co_await op;
    at = Time::FrameCount();
  }(request, resumedAt));
  Step(3);
  EXPECT_EQ(resumedAt, -1);
  // Completed between frames 3 and 4, so the routine goes on in frame 4.
  request.Complete();
  Step();
  EXPECT_EQ(resumedAt, 4);
}

TEST_F(EngineTest, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
  Time::SetFixedDeltaTime(1.0f);  // no fixed step in these frames
  auto object = SceneObject::Create("A");
  object->AddComponent<Recorder>(log, "a");
  auto host = object->AddComponent<Host>();
  // Frame 1 runs first and its entries are dropped, so the log holds frame 2 alone.
  Step();
  log.clear();
  host->StartRoutine([](std::vector<std::string>& out) -> Routine {
    co_await EndOfFrame{};
    out.push_back("end of frame " + std::to_string(Time::FrameCount()));
  }(log));
  Step();
  EXPECT_THAT(log, ElementsAre("a.Update", "a.LateUpdate", "end of frame 2"));
}

// A wait for the end of the frame begun at the end of a frame ends at the end of the next,
// frame after frame, while frames in between without such waits skip the pass.
TEST_F(EngineTest, EndOfFrameWaitsBegunAtTheEndOfAFrameEndAtTheEndOfTheNext) {
  auto host = SceneObject::Create("A")->AddComponent<Host>();
  Step();
  host->StartRoutine([](std::vector<std::string>& out) -> Routine {
    for (int round = 0; round < 3; ++round) {
      co_await EndOfFrame{};
      out.push_back("end of frame " + std::to_string(Time::FrameCount()));
    }
    // Begun at the end of frame 4, these two waits lead to frames 5 and 6. The next end-of-frame
    // wait starts during frame 6 and ends in that same frame.
    co_await NextFrame{};
    co_await NextFrame{};
    co_await EndOfFrame{};
    out.push_back("end of frame " + std::to_string(Time::FrameCount()));
  }(log));
  for (int frame = 0; frame < 6; ++frame) Step();
  EXPECT_THAT(log, ElementsAre("end of frame 2", "end of frame 3", "end of frame 4", "end of frame 6"));
}

TEST_F(EngineTest, RoutinesStopWithTheirComponentOrObject) {
  auto forever = []() -> Routine {
    for (;;) co_await NextFrame{};
  };
  auto object = SceneObject::Create("A");
  auto host = object->AddComponent<Host>();
  auto stoppedByHand = host->StartRoutine(forever());
  auto stoppedByDeactivation = host->StartRoutine(forever());
  stoppedByHand.Stop();
  Step();
  EXPECT_EQ(stoppedByHand.Status(), RoutineStatus::Stopped);
  EXPECT_TRUE(stoppedByDeactivation.IsRunning());
  object->SetActive(false);
  // Deactivating the object stops its routines at once, with no step in between.
  EXPECT_EQ(stoppedByDeactivation.Status(), RoutineStatus::Stopped);

  object->SetActive(true);
  auto stoppedByDestruction = host->StartRoutine(forever());
  // Destroy takes effect during the next step, so the status is read after it.
  Object::Destroy(host.Get());
  Step();
  EXPECT_EQ(stoppedByDestruction.Status(), RoutineStatus::Stopped);

  // Nothing starts on an inactive object.
  object->SetActive(false);
  auto other = object->AddComponent<Host>();
  // The refused start returns an empty handle and writes one console message.
  EXPECT_FALSE(other->StartRoutine(forever()));
  EXPECT_EQ(ConsoleTexts().size(), 1u);
}

TEST_F(EngineTest, AnExceptionEndsTheRoutineAsFailedAndIsReported) {
  auto host = SceneObject::Create("Host")->AddComponent<Host>();
  auto failing = host->StartRoutine([]() -> Routine {
    co_await NextFrame{};
    throw std::runtime_error("bad data");
  }());
  bool waiterResumed = false;
  // The handle is passed by value, so the waiting routine holds its own copy.
  host->StartRoutine([](RoutineHandle other, bool& resumed) -> Routine {
    co_await other;
    resumed = true;
  }(failing, waiterResumed));
  Step(3);
  EXPECT_EQ(failing.Status(), RoutineStatus::Failed);
  EXPECT_TRUE(waiterResumed) << "awaiting a routine ends with it, however it ended";
  // One message only: the failure is not passed on to the routine that awaited it.
  EXPECT_THAT(ConsoleTexts(), ElementsAre("Routine of 'Host' failed: bad data"));
}

}  // namespace
}  // namespace Engine::Testing
