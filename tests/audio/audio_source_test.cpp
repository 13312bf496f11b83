// The engine's audio source (state only) and AudioFader over it.
#include <gmock/gmock.h>

#include "audio/audio_fader.h"
#include "engine/audio_source.h"
#include "engine/engine_fixture.h"

namespace Korvel::Audio {
namespace {

using Engine::AudioClip;
using Engine::AudioSource;
using Engine::Testing::EngineTest;

Engine::AudioClipPointer Clip(std::string name, float length = 0) {
  return std::make_shared<AudioClip>(AudioClip{std::move(name), length});
}

class AudioSourceTest : public EngineTest {
 protected:
  // The log is shared by the whole process, so entries from earlier tests must go before this one
  // counts its own.
  AudioSourceTest() { AudioSource::ClearOneShotLog(); }
  // Member initializers run after the base constructor, so the engine fixture is already set up
  // when this object is created.
  Engine::Ref<AudioSource> source = Engine::SceneObject::Create("Speaker")->AddComponent<AudioSource>();
};

TEST_F(AudioSourceTest, PlaysItsClipToTheEndOrLoopsAndIsSilentWhileDisabled) {
  source->Play();
  EXPECT_FALSE(source->IsPlaying()) << "no clip, nothing plays";
  source->SetClip(Clip("Theme", 0.5f));
  source->Play();
  // Steps are 1/60 second, so 15 of them are 0.25 s, half of the 0.5 s clip. The second 15 reach
  // its end. No step runs while the source is disabled, so no playing time is at stake there.
  Step(15);
  EXPECT_TRUE(source->IsPlaying());
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsPlaying());
  source->SetEnabled(true);
  EXPECT_TRUE(source->IsPlaying());
  Step(15);
  EXPECT_FALSE(source->IsPlaying());

  source->SetLoop(true);
  source->Play();
  // 45 steps are 0.75 s, longer than the clip, so only looping can keep it playing.
  Step(45);
  EXPECT_TRUE(source->IsPlaying());
  // Three Play calls were made, but the first had no clip and is not counted. Passes of the loop
  // do not count either.
  EXPECT_EQ(source->PlayCount(), 2);
  source->SetClip(nullptr);
  EXPECT_FALSE(source->IsPlaying());
  source->SetVolume(1.5f);
  EXPECT_EQ(source->Volume(), 1.0f);
}

TEST_F(AudioSourceTest, OneShotsAreRecordedPerSourceAndProcessWide) {
  source->PlayOneShot(Clip("Hit"));
  // Advances the frame number from 0 to 1, which the second entry must carry.
  Step();
  source->PlayOneShot(Clip("Boom"), 0.5f);
  source->SetEnabled(false);
  source->PlayOneShot(Clip("Lost"));
  source->PlayOneShot(nullptr);
  ASSERT_EQ(source->OneShots().size(), 2u);
  EXPECT_EQ(source->OneShots()[1].clip, "Boom");
  EXPECT_EQ(source->OneShots()[1].volumeScale, 0.5f);
  EXPECT_EQ(source->OneShots()[1].frame, 1);
  const auto log = AudioSource::OneShotLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].source, "Speaker");
  // The play on the disabled source and the one with a null clip each leave a warning and no log
  // entry.
  EXPECT_EQ(ConsoleTexts(Engine::ConsoleEntryKind::Warning).size(), 2u);
}

TEST_F(AudioSourceTest, FaderReachesHalfwayAtOneSecondThenStopsItsSourceAndItself) {
  // The clip's length is 0, yet it keeps playing for the whole fade, so it is the fader that ends
  // it below.
  source->SetClip(Clip("Theme"));
  auto fader = source->sceneObject().AddComponent<AudioFader>();
  fader->InitialVolume = 1;
  fader->TargetVolume = 0;
  fader->Duration = 2;
  EXPECT_EQ(fader->AudioSource, source);
  Step(60);
  EXPECT_TRUE(source->IsPlaying()) << "the fader starts a source that is not playing";
  // After 60 of 120 steps the fade is half done: 1 + (0 - 1) * 0.5 = 0.5.
  EXPECT_NEAR(source->Volume(), 0.5f, 1e-4);
  // This makes 119 steps, one short of the end. The two after it pass 120 with a step to spare for
  // rounding in the summed time.
  Step(59);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_TRUE(fader->Enabled());
  Step(2);
  EXPECT_FLOAT_EQ(source->Volume(), 0);
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_FALSE(fader->Enabled());

  // Enabled again: the fade starts over from InitialVolume.
  fader->SetEnabled(true);
  Step(30);
  // 30 steps are a quarter of the fade: 1 - 0.25 = 0.75. Continuing the old fade would have left
  // the volume at 0.
  EXPECT_NEAR(source->Volume(), 0.75f, 1e-4);
  EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioSourceTest, FaderWithZeroDurationJumpsToTheTarget) {
  source->SetClip(Clip("Theme"));
  auto fader = source->sceneObject().AddComponent<AudioFader>();
  fader->InitialVolume = 0;
  fader->TargetVolume = 0.25f;
  fader->Duration = 0;
  // One step is enough to land on the target and finish, with no division by the zero duration
  // showing in the result.
  Step();
  EXPECT_FLOAT_EQ(source->Volume(), 0.25f);
  EXPECT_FALSE(fader->Enabled());
}

}  // namespace
}  // namespace Korvel::Audio
