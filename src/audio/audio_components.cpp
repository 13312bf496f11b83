/*
 * Tells the component registry which members of the audio components can be set by name, the
 * engine's audio source included. The strings are the names data refers to, so they have to stay
 * as they are when a C++ member is renamed.
 */
#include "audio/audio_components.h"

#include "audio/audio_fader.h"
#include "audio/audio_manager.h"
#include "audio/audio_play.h"
#include "audio/script_audio_manager.h"
#include "engine/component_registry.h"

namespace Korvel::Audio {

void RegisterAudioComponents() {
  using Engine::AudioSource;
  using Engine::ComponentRegistry;
  // Set through setter methods, whereas the components below expose their data members directly.
  ComponentRegistry::Register<AudioSource>("Engine.AudioSource")
      .Property("clip", &AudioSource::SetClip)
      .Property("volume", &AudioSource::SetVolume)
      .Property("loop", &AudioSource::SetLoop);
  ComponentRegistry::Register<AudioManager>("Korvel.Audio.AudioManager")
      .Field("musicClips", &AudioManager::musicClips)
      .Field("musicAudioSource", &AudioManager::musicAudioSource)
      .Field("soundAudioSource", &AudioManager::soundAudioSource);
  ComponentRegistry::Register<Korvel::AudioManager>("Korvel.AudioManager")
      .Field("MusicSource", &Korvel::AudioManager::MusicSource)
      .Field("AudioSource", &Korvel::AudioManager::AudioSource)
      .Field("AudioClipList", &Korvel::AudioManager::AudioClipList);
  ComponentRegistry::Register<AudioPlay>("Korvel.Audio.AudioPlay").Field("clip", &AudioPlay::clip);
  // The fader's AudioSource member is left out because Awake looks it up on the same object and
  // would overwrite a value set here.
  ComponentRegistry::Register<AudioFader>("Korvel.Audio.AudioFader")
      .Field("InitialVolume", &AudioFader::InitialVolume)
      .Field("TargetVolume", &AudioFader::TargetVolume)
      .Field("Duration", &AudioFader::Duration);
}

}  // namespace Korvel::Audio
