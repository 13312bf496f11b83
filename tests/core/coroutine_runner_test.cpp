// CoroutineRunner: routines for code without a scene object survive scene changes and stop
// on Reset.
#include <gmock/gmock.h>

#include "core/coroutine_runner.h"
#include "engine/engine_fixture.h"
#include "engine/scene_manager.h"

namespace Korvel {
namespace {

using Engine::Testing::EngineTest;

// Never ends by itself, so it runs until something stops it. It keeps a reference to the counter,
// which must outlive the running routine.
Engine::Routine CountFrames(int& frames) {
  for (;;) {
    co_await Engine::NextFrame{};
    ++frames;
  }
}

class CoroutineRunnerTest : public EngineTest {};

TEST_F(CoroutineRunnerTest, RunsRoutinesAcrossSceneChangesUntilReset) {
  int frames = 0;
  auto handle = CoroutineRunner::Run(CountFrames(frames));
  ASSERT_TRUE(handle);
  Step(2);
  Engine::SceneManager::LoadScene("Other", Engine::LoadSceneMode::Single);
  Step(2);
  // Two frames before the load and two after it: the scene change neither stops the routine nor
  // costs it a frame.
  EXPECT_EQ(frames, 4);
  EXPECT_TRUE(handle.IsRunning());

  CoroutineRunner::Instance()->Reset();
  EXPECT_EQ(handle.Status(), Engine::RoutineStatus::Stopped);
  Step();
  EXPECT_EQ(frames, 4);
  // Still usable after a reset.
  auto next = CoroutineRunner::Run(CountFrames(frames));
  Step();
  // Only the new routine counts, 4 + 1; had the stopped one survived, this would be 6.
  EXPECT_EQ(frames, 5);
}

TEST_F(CoroutineRunnerTest, RunAnswersAnEmptyHandleOnceTheRunnerIsGone) {
  // Destroying the runner's object and stepping a frame leaves no runner to take a routine, and
  // Run has to report that through its handle.
  Engine::Object::Destroy(&CoroutineRunner::Instance()->sceneObject());
  Step();
  int frames = 0;
  EXPECT_FALSE(CoroutineRunner::Run(CountFrames(frames)));
}

}  // namespace
}  // namespace Korvel
