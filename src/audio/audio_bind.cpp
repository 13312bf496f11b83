#include "audio/audio_bind.h"

#include <string_view>

#include "audio/audio_fader.h"
#include "audio/audio_manager.h"
#include "audio/audio_play.h"
#include "audio/script_audio_manager.h"
#include "engine/asset_types.h"
#include "engine/audio_source.h"
#include "engine/component_registry.h"
#include "lua/bind/class.h"

namespace Korvel::Audio {

using Engine::AudioClipPointer;
using LuaBind::Class;
using LuaBind::Of;

void RegisterAudioComponents() {
  using Engine::AudioSource;
  using Engine::ComponentRegistry;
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
  ComponentRegistry::Register<AudioFader>("Korvel.Audio.AudioFader")
      .Field("InitialVolume", &AudioFader::InitialVolume)
      .Field("TargetVolume", &AudioFader::TargetVolume)
      .Field("Duration", &AudioFader::Duration);
}

void BindAudio(lua_State* L) {
  Class<AudioManager>(L, "Korvel.Audio.AudioManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .List("musicClips", &AudioManager::musicClips)
      .Field("musicAudioSource", &AudioManager::musicAudioSource)
      .Field("soundAudioSource", &AudioManager::soundAudioSource)
      .Property("IsMusicOn", &AudioManager::IsMusicOn, &AudioManager::SetIsMusicOn)
      .Property("IsSoundOn", &AudioManager::IsSoundOn, &AudioManager::SetIsSoundOn)
      .Method("GetAudioClip", &AudioManager::GetAudioClip)
      .Method("PlayMusic", &AudioManager::PlayMusic)
      .Method("StopMusic", &AudioManager::StopMusic)
      .Method("PlayOneShot", &AudioManager::PlayOneShot)
      .Method("PlayOneShotName", &AudioManager::PlayOneShotName);
  Class<Korvel::AudioManager>(L, "Korvel.AudioManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return Korvel::AudioManager::Instance(); })
      .Field("MusicSource", &Korvel::AudioManager::MusicSource)
      .Field("AudioSource", &Korvel::AudioManager::AudioSource)
      .List("AudioClipList", &Korvel::AudioManager::AudioClipList)
      .Method("GetAudioClip", &Korvel::AudioManager::GetAudioClip)
      .Method("PlayMusic", Of<void()>(&Korvel::AudioManager::PlayMusic), Of<void(std::string_view)>(&Korvel::AudioManager::PlayMusic))
      .Method("StopMusic", &Korvel::AudioManager::StopMusic)
      .Method("PlayAudio", Of<void(std::string_view)>(&Korvel::AudioManager::PlayAudio),
              Of<void(const AudioClipPointer&)>(&Korvel::AudioManager::PlayAudio));
  Class<AudioPlay>(L, "Korvel.Audio.AudioPlay")
      .Base<Engine::Component>()
      .Field("clip", &AudioPlay::clip)
      .Method("PlayOneShot", Of<void()>(&AudioPlay::PlayOneShot), Of<void(bool)>(&AudioPlay::PlayOneShot));
  Class<AudioFader>(L, "Korvel.Audio.AudioFader")
      .Base<Engine::Component>()
      .Field("AudioSource", &AudioFader::AudioSource)
      .Field("InitialVolume", &AudioFader::InitialVolume)
      .Field("TargetVolume", &AudioFader::TargetVolume)
      .Field("Duration", &AudioFader::Duration)
      .Property("ElapsedTime", &AudioFader::ElapsedTime);
}

}  // namespace Korvel::Audio
