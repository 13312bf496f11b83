// Particle systems: the life of a system that plays once, looping, stopping and clearing, and
// children that follow their parent.
#include <gmock/gmock.h>

#include "engine/particle_system.h"
#include "engine_fixture.h"
#include "lua/bind/engine_bind.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

// Steps the runtime in fixed quarter-second frames and checks what particle systems report after
// each stretch. The fixture builds systems with a one-second cycle and half-second particles, so a
// cycle lasts four frames and the last particles two more. The tests follow one full life, then
// stopping, pausing and clearing, then how calls on a parent reach its children. A final test
// loads a system from a catalog. A quarter is exact in binary, so the frame times add up without
// drift.
constexpr float kFrame = 0.25f;

class ParticleSystemTest : public EngineTest {
 protected:
  void StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
  }
  // Returns an active system that already plays if playOnAwake is set. Fields the caller changes
  // afterwards are therefore set on a system that has already woken.
  static Ref<ParticleSystem> NewSystem(const char* name, bool playOnAwake = false) {
    auto object = SceneObject::Create(name);
    object->SetActive(false);  // fields are set before it wakes, as a loader would
    auto system = object->AddComponent<ParticleSystem>();
    system->playOnAwake = playOnAwake;
    system->duration = 1;
    system->startLifetime = 0.5f;
    system->loop = false;
    object->SetActive(true);
    return system;
  }
};

TEST_F(ParticleSystemTest, ASystemThatPlaysOnceEmitsForItsDurationThenItsParticlesDie) {
  auto system = NewSystem("Spark", true);
  // The system is already playing at this point, yet the delay still counts: the first frame uses
  // it up and leaves the time at 0.
  system->startDelay = 0.25f;
  struct Row {
    bool playing;
    bool emitting;
    bool alive;
    float time;
  };
  // The delay of 0.25 s plus the 1 s cycle ends emission at frame 5, and the 0.5 s lifetime ends
  // the last particle at frame 7. Until then the system still counts as playing and its time stays
  // at 1; at the end the time returns to 0.
  const Row rows[] = {
      {true, true, true, 0},  // 0.25 s: the start delay is over, the cycle begins
      {true, true, true, 0.25f},
      {true, true, true, 0.5f},
      {true, true, true, 0.75f},
      {true, false, true, 1},  // 1.25 s: the cycle is over, particles linger
      {true, false, true, 1},
      {false, false, false, 0},  // 0.5 s later the last particle has died
  };
  EXPECT_TRUE(system->isPlaying()) << "it plays on awake";
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    StepFrames(1);
    EXPECT_EQ(system->isPlaying(), rows[i].playing) << "frame " << i + 1;
    EXPECT_EQ(system->isEmitting(), rows[i].emitting) << "frame " << i + 1;
    EXPECT_EQ(system->IsAlive(), rows[i].alive) << "frame " << i + 1;
    EXPECT_FLOAT_EQ(system->time(), rows[i].time) << "frame " << i + 1;
  }
  EXPECT_TRUE(system->isStopped());
}

TEST_F(ParticleSystemTest, StoppingLetsParticlesLiveOutOrClearsThem) {
  auto looping = NewSystem("Smoke");
  looping->loop = true;
  looping->Play();
  // Six frames are 1.5 s, and the time wraps at the duration of 1, leaving 0.5.
  StepFrames(6);
  EXPECT_TRUE(looping->isEmitting()) << "a looping system never stops by itself";
  EXPECT_FLOAT_EQ(looping->time(), 0.5f);

  looping->Stop();
  EXPECT_FALSE(looping->isPlaying());
  EXPECT_TRUE(looping->IsAlive());
  // Two frames are 0.5 s, exactly the lifetime of the youngest particle.
  StepFrames(2);
  EXPECT_FALSE(looping->IsAlive());

  looping->Play();
  StepFrames(1);
  looping->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_FALSE(looping->IsAlive());

  looping->Play();
  StepFrames(1);
  looping->Pause();
  // The time must not move during these four frames; it stays at the 0.25 reached before the
  // pause.
  StepFrames(4);
  EXPECT_TRUE(looping->isPaused());
  EXPECT_FLOAT_EQ(looping->time(), 0.25f);
  looping->Clear();
  EXPECT_TRUE(looping->IsAlive(false)) << "cleared, but still playing";
  looping->Play();
  StepFrames(1);
  EXPECT_FLOAT_EQ(looping->time(), 0.5f) << "Play resumes a paused system";
}

TEST_F(ParticleSystemTest, ChildrenFollowTheirParentAndDeactivationClears) {
  auto parent = NewSystem("Burst");
  auto child = NewSystem("Sparks");
  // Both objects are already active when they are joined, so the link between the systems has to
  // come from the hierarchy as it is at the time of the call.
  child->transform().SetParent(&parent->transform());
  auto lone = NewSystem("Lone");

  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  EXPECT_FALSE(lone->isPlaying());
  parent->Stop(false);
  EXPECT_TRUE(child->isPlaying()) << "without children only the parent stops";
  EXPECT_TRUE(parent->IsAlive()) << "a playing child keeps the whole effect alive";
  // Restarts the parent alone, so that both systems are playing when the default Stop is asked to
  // reach the child.
  parent->Play(false);
  parent->Stop();
  EXPECT_FALSE(child->isPlaying());

  parent->Play();
  // A frame of emission gives the child particles that the deactivation below has to remove.
  StepFrames(1);
  parent->sceneObject().SetActive(false);
  EXPECT_FALSE(child->isPlaying());
  // Passing false asks about the child's own particles only.
  EXPECT_FALSE(child->IsAlive(false));
}

TEST(ParticleSystemCatalogTest, AnAuthoredSystemKeepsItsFields) {
  // This test does not use the fixture, so it holds its own runtime, created before anything is
  // instantiated.
  Runtime runtime;
  Korvel::LuaBind::RegisterEngineComponents();
  TestContentRoot content;
  content.Write("catalog.json", R"({ "templates": { "Hit": { "components": [
      { "type": "Engine.ParticleSystem", "fields": { "duration": 0.5, "loop": false,
        "startDelay": 0.1, "startLifetime": 0.2, "simulationSpeed": 2, "playOnAwake": true } } ] } } })");
  const auto system = content.Instantiate("Hit")->GetComponent<ParticleSystem>();
  ASSERT_TRUE(system);
  EXPECT_FLOAT_EQ(system->duration, 0.5f);
  EXPECT_FALSE(system->loop);
  EXPECT_FLOAT_EQ(system->startDelay, 0.1f);
  EXPECT_FLOAT_EQ(system->startLifetime, 0.2f);
  EXPECT_FLOAT_EQ(system->simulationSpeed, 2);
  // No frame has been stepped, so an authored playOnAwake takes effect during instantiation.
  EXPECT_TRUE(system->isPlaying());
}

}  // namespace
}  // namespace Engine::Testing
