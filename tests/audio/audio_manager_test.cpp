// The two audio managers and AudioPlay: switches restored from the saved settings through
// the Lua seam, music, effects by clip and by address, and missing clips.
#include <gmock/gmock.h>

#include <fstream>

#include "audio/audio_bind.h"
#include "audio/audio_fader.h"
#include "audio/audio_manager.h"
#include "audio/audio_play.h"
#include "audio/audio_settings.h"
#include "audio/script_audio_manager.h"
#include "engine/asset_loader.h"
#include "engine/engine_fixture.h"
#include "engine/platform.h"
#include "engine/test_content_root.h"

namespace Korvel::Audio {
namespace {

using Engine::AudioClip;
using Engine::Testing::EngineTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds a clip in memory with length 0, so tests can hand one to a manager without a catalog or a
// load.
Engine::AudioClipPointer Clip(std::string name) {
  return std::make_shared<AudioClip>(AudioClip{std::move(name), 0});
}

// Reads the process-wide log, so it covers effects from whichever source played them. The fixture
// clears that log first, or plays from earlier tests would be listed too.
std::vector<std::string> OneShotClips() {
  std::vector<std::string> clips;
  for (const auto& play : Engine::AudioSource::OneShotLog()) clips.push_back(play.clip);
  return clips;
}

class AudioManagerTest : public EngineTest {
 protected:
  AudioManagerTest() {
    // The data directory is process-wide. It is remembered here, pointed into this test's own
    // content root and put back by the destructor, so no settings file exists until a test writes
    // one.
    previousData = Engine::Platform::DataDirectory();
    Engine::Platform::SetDataDirectory(content.root() / "data");
    Engine::AudioSource::ClearOneShotLog();
    content.Write("catalog.json", R"({ "audioClips": { "Sounds/Hit": { "name": "hit" } } })");
    Engine::AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  }
  ~AudioManagerTest() override {
    // The installed function captures this fixture, so it must not outlive it. Clearing it also
    // restores the state with no Lua environment, which one broken-settings case depends on.
    AudioSettings::RunChunk = nullptr;
    Engine::Platform::SetDataDirectory(previousData);
  }
  void WriteSettings(const std::string& text) {
    // The data directory was only named, not created, and opening a file stream does not create
    // missing folders.
    std::filesystem::create_directories(AudioSettings::FilePath().parent_path());
    std::ofstream(AudioSettings::FilePath(), std::ios::binary) << text;
  }
  // A stand-in for the Lua layer's seam: "music=false" style lines, "error" throws.
  void InstallSeam() {
    AudioSettings::RunChunk = [this](const std::string& chunk) {
      // The chunk is recorded before the possible throw, so a failing call still leaves a trace.
      chunks.push_back(chunk);
      if (chunk == "error") throw std::runtime_error("chunk:1: boom");
      // A switch the text does not mention keeps the default of SavedSwitches. "return
      // {music=false}" therefore changes music and leaves sound as it was.
      SavedSwitches switches;
      if (chunk.find("music=false") != std::string::npos) switches.music = false;
      if (chunk.find("sound=false") != std::string::npos) switches.sound = false;
      return switches;
    };
  }

  Engine::Testing::TestContentRoot content;
  std::filesystem::path previousData;
  std::vector<std::string> chunks;
};

TEST_F(AudioManagerTest, WithoutASettingsFileBothSwitchesAreOnAndTheSeamIsNotAsked) {
  InstallSeam();
  // Instance() creates the manager on a scene object named after its full type. The seam and any
  // settings file must be in place before this call.
  auto manager = AudioManager::Instance();
  EXPECT_EQ(manager->sceneObject().Name(), "Korvel.Audio.AudioManager (Singleton)");
  Step();
  EXPECT_TRUE(manager->IsMusicOn());
  EXPECT_TRUE(manager->IsSoundOn());
  EXPECT_TRUE(manager->musicAudioSource->Enabled());
  // An empty list shows that a missing file is handled before the seam is reached, rather than by
  // running an empty chunk.
  EXPECT_THAT(chunks, IsEmpty());
}

TEST_F(AudioManagerTest, MusicOffAndNoSoundMemberDisablesMusicOnly) {
  InstallSeam();
  WriteSettings("return {music=false}");
  auto manager = AudioManager::Instance();
  Step();
  // The file's whole text reaches the seam unchanged, and just once.
  EXPECT_THAT(chunks, ElementsAre("return {music=false}"));
  EXPECT_FALSE(manager->IsMusicOn());
  EXPECT_FALSE(manager->musicAudioSource->Enabled());
  EXPECT_TRUE(manager->IsSoundOn());
  // Sound is absent from the file and so stays on; an effect must still be heard while the music
  // source is disabled.
  manager->PlayOneShot(Clip("hit"));
  EXPECT_THAT(OneShotClips(), ElementsAre("hit"));
}

// One way of failing to read the settings. The name becomes the test's suffix, and expected is a
// part of the one console line the failure must leave.
struct BrokenSettingsCase {
  const char* name;
  bool installSeam;
  const char* expected;
};

class BrokenSettingsTest : public AudioManagerTest,
                           public ::testing::WithParamInterface<BrokenSettingsCase> {};

TEST_P(BrokenSettingsTest, IsLoggedAndLeavesBothOn) {
  // Without the seam, RunChunk stays null, so the same file fails for want of a Lua environment
  // instead of by an exception.
  if (GetParam().installSeam) InstallSeam();
  WriteSettings("error");
  auto manager = AudioManager::Instance();
  Step();
  EXPECT_TRUE(manager->IsMusicOn());
  EXPECT_TRUE(manager->IsSoundOn());
  // Matching the whole list also checks that the problem is logged once, with nothing beside it.
  EXPECT_THAT(ConsoleTexts(), ElementsAre(HasSubstr(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSettingsTest,
    ::testing::Values(BrokenSettingsCase{"SeamThrows", true, "chunk:1: boom"},
                      BrokenSettingsCase{"NoLuaEnvironment", false, "no Lua environment"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioManagerTest, PlayMusicDoesNotRestartTheClipAlreadySet) {
  auto manager = AudioManager::Instance();
  // PlayMusic looks names up in this list, so it is filled before the first call.
  manager->musicClips = {Clip("Menu"), Clip("Battle")};
  Step();
  manager->PlayMusic("Menu");
  manager->PlayMusic("Menu");
  // The second call finds Menu already set and leaves it running, so the count stays at 1.
  EXPECT_EQ(manager->musicAudioSource->PlayCount(), 1);
  manager->musicAudioSource->Stop();
  manager->PlayMusic("Menu");
  EXPECT_FALSE(manager->musicAudioSource->IsPlaying()) << "already set: nothing, even stopped";
  manager->PlayMusic("Nothing");
  // An unknown name leaves the current clip in place instead of clearing it.
  EXPECT_EQ(manager->musicAudioSource->Clip()->name, "Menu");
  manager->PlayMusic("Battle");
  EXPECT_TRUE(manager->musicAudioSource->IsPlaying());
  manager->StopMusic();
  // StopMusic removes the clip as well as stopping playback, unlike the source's own Stop used
  // above, which left Menu set.
  EXPECT_EQ(manager->musicAudioSource->Clip(), nullptr);
  EXPECT_FALSE(manager->musicAudioSource->IsPlaying());

  manager->SetIsMusicOn(false);
  EXPECT_FALSE(manager->musicAudioSource->Enabled());
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

TEST_F(AudioManagerTest, EffectsFollowTheSoundSwitchAndLoadByAddress) {
  auto manager = AudioManager::Instance();
  Step();
  // Three requests, one playable: a known address, an unknown one and an empty one. Loading takes
  // until the next Step, so the log is still empty right after the calls.
  manager->PlayOneShotName("Sounds/Hit");
  manager->PlayOneShotName("Sounds/Missing");
  manager->PlayOneShotName("");
  EXPECT_THAT(OneShotClips(), IsEmpty());
  Step();
  // The log holds the clip's own name, "hit", not the address it was loaded from.
  EXPECT_THAT(OneShotClips(), ElementsAre("hit"));

  manager->SetIsSoundOn(false);
  manager->PlayOneShotName("Sounds/Hit");
  // The switch is checked before loading, so a muted effect costs no load. Checking it only at
  // playback would leave a request pending here.
  EXPECT_EQ(Engine::AssetLoader::Main().PendingCount(), 0u) << "nothing is requested";
  manager->PlayOneShot(Clip("click"));
  Step();
  EXPECT_THAT(OneShotClips(), ElementsAre("hit"));
  EXPECT_THAT(ConsoleTexts(), IsEmpty()) << "a failed load is silent";

  // AudioPlay goes through the same manager.
  manager->SetIsSoundOn(true);
  auto play = Engine::SceneObject::Create("Button")->AddComponent<AudioPlay>();
  play->clip = Clip("click");
  play->PlayOneShot();
  play->PlayOneShot(false);
  play->PlayOneShot(true);
  // Three calls add two clicks to the earlier hit: the flag can hold a play back.
  EXPECT_THAT(OneShotClips(), ElementsAre("hit", "click", "click"));
}

TEST_F(AudioManagerTest, ScriptManagerRestartsMusicAndLogsMissingClips) {
  // The qualified name matters: inside this namespace a plain AudioManager means
  // Korvel::Audio::AudioManager, a different class with its own instance and member names.
  auto manager = Korvel::AudioManager::Instance();
  EXPECT_EQ(manager->sceneObject().Name(), "Korvel.AudioManager (Singleton)");
  manager->AudioClipList = {Clip("Menu"), Clip("hit")};
  manager->PlayMusic("Menu");
  manager->PlayMusic("Menu");
  // This manager starts the clip again on a repeated request, giving 2 where the other manager
  // gives 1.
  EXPECT_EQ(manager->MusicSource->PlayCount(), 2);
  manager->StopMusic();
  EXPECT_FALSE(manager->MusicSource->IsPlaying());
  // Without a name, the call starts the music again after StopMusic.
  manager->PlayMusic();
  EXPECT_TRUE(manager->MusicSource->IsPlaying());

  manager->PlayAudio("hit");
  // A clip passed directly need not be in AudioClipList; only names are looked up there.
  manager->PlayAudio(Clip("boom"));
  manager->PlayAudio("nothing");
  EXPECT_THAT(OneShotClips(), ElementsAre("hit", "boom"));
  EXPECT_FALSE(manager->GetAudioClip("Gone"));
  EXPECT_THAT(ConsoleTexts(), ElementsAre(HasSubstr("Get audio clip nothing failed"),
                                          HasSubstr("Get audio clip Gone failed")));
}

TEST_F(AudioManagerTest, ManagersSourcesAndFadersAreAuthorableByFullName) {
  // The scene refers to components by full type name, so the types must be registered before it is
  // loaded.
  RegisterAudioComponents();
  // Clips are referred to by asset address and sources by object path, such as "Audio/Music". The
  // Fade object gives its fader no source, so that the fader has to find the one beside it.
  content.Write("catalog.json", R"({
    "audioClips": { "Music/Menu": { "name": "Menu", "length": 30 }, "Sounds/Hit": { "name": "hit" } },
    "scenes": { "Scenes/Audio": { "objects": [
      { "name": "Audio", "components": [ { "type": "Korvel.Audio.AudioManager", "fields": {
          "musicClips": [ { "asset": "Music/Menu" } ],
          "musicAudioSource": { "object": "Audio/Music" },
          "soundAudioSource": { "object": "Audio/Sound" } } } ],
        "children": [
          { "name": "Music", "components": [ { "type": "Engine.AudioSource",
              "fields": { "loop": true, "volume": 0.5 } } ] },
          { "name": "Sound", "components": [ { "type": "Engine.AudioSource" } ] } ] },
      { "name": "Fade", "components": [
          { "type": "Engine.AudioSource", "fields": { "clip": { "asset": "Music/Menu" } } },
          { "type": "Korvel.Audio.AudioFader",
            "fields": { "InitialVolume": 0, "TargetVolume": 1, "Duration": 4 } },
          { "type": "Korvel.Audio.AudioPlay", "fields": { "clip": { "asset": "Sounds/Hit" } } } ] },
      { "name": "Scripts", "components": [
          { "type": "Korvel.AudioManager", "fields": { "AudioClipList": [ { "asset": "Sounds/Hit" } ] } } ] } ] } }
  })");
  // The fixture's constructor already loaded a catalog from the earlier file. Overwriting the file
  // does not change that, so the catalog is read and set again.
  Engine::AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  auto scene = Engine::AssetLoader::Main().LoadSceneAsync("Scenes/Audio");
  Step(2);
  ASSERT_EQ(scene.Status(), Engine::AsyncOperationStatus::Succeeded);
  // Instance() must return the manager authored in the scene. A freshly created one would not have
  // the source named Music at volume 0.5.
  auto manager = AudioManager::Instance();
  EXPECT_EQ(manager->musicAudioSource->Name(), "Music");
  EXPECT_EQ(manager->musicAudioSource->Volume(), 0.5f);
  EXPECT_TRUE(manager->musicAudioSource->Loop());
  manager->PlayMusic("Menu");
  EXPECT_TRUE(manager->musicAudioSource->IsPlaying());

  auto fade = Engine::SceneObject::Find("Fade");
  ASSERT_TRUE(fade);
  auto fader = fade->GetComponent<AudioFader>();
  EXPECT_EQ(fader->Duration, 4);
  // The fader's source was not authored; it is the AudioSource on the same object, recognised here
  // by its clip.
  EXPECT_EQ(fader->AudioSource->Clip()->name, "Menu");
  fade->GetComponent<AudioPlay>()->PlayOneShot();
  EXPECT_THAT(OneShotClips(), ElementsAre("hit"));
  // The second manager class is also taken from the scene, with its clip list filled from the
  // catalog.
  EXPECT_TRUE(Korvel::AudioManager::Instance()->GetAudioClip("hit"));
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

}  // namespace
}  // namespace Korvel::Audio
