/*
 * Plays clips by name from an authored list, music on one source and effects on another. Named
 * playback goes through GetAudioClip, which logs a miss, so its callers simply return on null.
 */
#include "audio/script_audio_manager.h"

#include "core/log.h"
#include "engine/scene_object.h"

namespace Korvel {

void AudioManager::OnAwake() {
  if (!MusicSource) {
    MusicSource = sceneObject().AddComponent<Engine::AudioSource>();
    // Only a source made here is set to loop; an authored one keeps its own setting.
    MusicSource->SetLoop(true);
  }
  if (!AudioSource) AudioSource = sceneObject().AddComponent<Engine::AudioSource>();
}

Engine::AudioClipPointer AudioManager::GetAudioClip(std::string_view name) const {
  for (const auto& clip : AudioClipList) {
    if (clip && clip->name == name) return clip;
  }
  Log::Errorf("Get audio clip {0} failed", name);
  return nullptr;
}

void AudioManager::PlayMusic() {
  if (MusicSource) MusicSource->Play();
}

void AudioManager::PlayMusic(std::string_view name) {
  auto clip = GetAudioClip(name);
  // Returns before the source is touched, so an unknown name leaves the current music playing.
  if (!clip || !MusicSource) return;
  MusicSource->SetClip(clip);
  MusicSource->Play();
}

void AudioManager::StopMusic() {
  if (MusicSource) MusicSource->Stop();
}

void AudioManager::PlayAudio(std::string_view name) {
  if (auto clip = GetAudioClip(name)) PlayAudio(clip);
}

void AudioManager::PlayAudio(const Engine::AudioClipPointer& clip) {
  if (clip && AudioSource) AudioSource->PlayOneShot(clip);
}

}  // namespace Korvel
