/*
 * Plays music and one-off effects through two audio sources, with an on/off switch for each.
 * OnAwake makes sure both sources exist before Start applies the saved switches, because the music
 * switch acts on the source itself. The sound switch is a flag checked when an effect is played.
 */
#include "audio/audio_manager.h"

#include "audio/audio_settings.h"
#include "engine/asset_loader.h"
#include "engine/scene_object.h"

namespace Korvel::Audio {

void AudioManager::OnAwake() {
  if (!musicAudioSource) {
    musicAudioSource = sceneObject().AddComponent<Engine::AudioSource>();
    musicAudioSource->SetLoop(true);
  }
  if (!soundAudioSource) soundAudioSource = sceneObject().AddComponent<Engine::AudioSource>();
}

void AudioManager::Start() {
  const SavedSwitches saved = AudioSettings::Read();
  // Uses the setter so that the source is enabled or disabled as well; a missing setting counts as
  // on.
  SetIsMusicOn(saved.music.value_or(true));
  isSoundOn_ = saved.sound.value_or(true);
}

void AudioManager::SetIsMusicOn(bool on) {
  isMusicOn_ = on;
  if (musicAudioSource) musicAudioSource->SetEnabled(on);
}

Engine::AudioClipPointer AudioManager::GetAudioClip(std::string_view name) const {
  for (const auto& clip : musicClips) {
    // Entries in the authored list may be empty and are skipped.
    if (clip && clip->name == name) return clip;
  }
  return nullptr;
}

void AudioManager::PlayMusic(std::string_view music) {
  auto clip = GetAudioClip(music);
  if (!clip || !musicAudioSource || musicAudioSource->Clip() == clip) return;
  musicAudioSource->SetClip(clip);
  musicAudioSource->Play();
}

void AudioManager::StopMusic() {
  if (musicAudioSource) musicAudioSource->SetClip(nullptr);
}

void AudioManager::PlayOneShot(const Engine::AudioClipPointer& clip) {
  if (clip && isSoundOn_ && soundAudioSource) soundAudioSource->PlayOneShot(clip);
}

void AudioManager::PlayOneShotName(const std::string& clipName) {
  if (clipName.empty() || !isSoundOn_) return;
  auto request = Engine::AssetLoader::Main().LoadAssetAsync<Engine::AudioClip>(clipName);
  request.Completed().Add(this, [](AudioManager& self, const auto& done) {
    // PlayOneShot checks the switch again, so an effect whose load finishes after sound was turned
    // off stays silent.
    if (done.Status() == Engine::AsyncOperationStatus::Succeeded) self.PlayOneShot(done.Result());
  });
}

}  // namespace Korvel::Audio
