/*
 * Describes the audio components once and applies that description to two targets:
 * RegisterAudioComponents passes the engine's component registry, BindAudio a Lua state. Both go
 * through DeclareAudio, so an entry changed there changes for catalogs and scripts alike.
 */
#include "audio/audio_bind.h"

#include <string_view>

#include "audio/audio_fader.h"
#include "audio/audio_manager.h"
#include "audio/audio_play.h"
#include "audio/script_audio_manager.h"
#include "engine/asset_types.h"
#include "lua/bind/component_class.h"
#include "lua/bind/engine_bind.h"

namespace Korvel::Audio {

using Engine::AudioClipPointer;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;
using LuaBind::Of;

namespace {

// Authored and AuthoredList mark the members a catalog can fill in. A member that is set at run
// time, such as the fader's source or its elapsed time, is declared with Field or Property
// instead.
void DeclareAudio(ComponentTarget target) {
  // Instance goes through a lambda, so a read asks for the current instance instead of one
  // captured when the class was declared.
  ComponentClass<AudioManager>(target, "Korvel.Audio.AudioManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .AuthoredList("musicClips", &AudioManager::musicClips)
      .Authored("musicAudioSource", &AudioManager::musicAudioSource)
      .Authored("soundAudioSource", &AudioManager::soundAudioSource)
      .Property("IsMusicOn", &AudioManager::IsMusicOn, &AudioManager::SetIsMusicOn)
      .Property("IsSoundOn", &AudioManager::IsSoundOn, &AudioManager::SetIsSoundOn)
      .Method("GetAudioClip", &AudioManager::GetAudioClip)
      .Method("PlayMusic", &AudioManager::PlayMusic)
      .Method("StopMusic", &AudioManager::StopMusic)
      .Method("PlayOneShot", &AudioManager::PlayOneShot)
      .Method("PlayOneShotName", &AudioManager::PlayOneShotName);
  // Inside this namespace a plain AudioManager means Korvel::Audio::AudioManager, so this other
  // class needs its qualified name throughout. PlayMusic and PlayAudio are overloaded, and Of
  // selects each version by its signature.
  ComponentClass<Korvel::AudioManager>(target, "Korvel.AudioManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return Korvel::AudioManager::Instance(); })
      .Authored("MusicSource", &Korvel::AudioManager::MusicSource)
      .Authored("AudioSource", &Korvel::AudioManager::AudioSource)
      .AuthoredList("AudioClipList", &Korvel::AudioManager::AudioClipList)
      .Method("GetAudioClip", &Korvel::AudioManager::GetAudioClip)
      .Method("PlayMusic", Of<void()>(&Korvel::AudioManager::PlayMusic),
              Of<void(std::string_view)>(&Korvel::AudioManager::PlayMusic))
      .Method("StopMusic", &Korvel::AudioManager::StopMusic)
      .Method("PlayAudio", Of<void(std::string_view)>(&Korvel::AudioManager::PlayAudio),
              Of<void(const AudioClipPointer&)>(&Korvel::AudioManager::PlayAudio));
  // Both PlayOneShot overloads share one script name; a bare &AudioPlay::PlayOneShot would be
  // ambiguous.
  ComponentClass<AudioPlay>(target, "Korvel.Audio.AudioPlay")
      .Base<Engine::Component>()
      .Authored("clip", &AudioPlay::clip)
      .Method("PlayOneShot", Of<void()>(&AudioPlay::PlayOneShot), Of<void(bool)>(&AudioPlay::PlayOneShot));
  // AudioSource is found on the fader's own object at Awake, not authored.
  ComponentClass<AudioFader>(target, "Korvel.Audio.AudioFader")
      .Base<Engine::Component>()
      .Field("AudioSource", &AudioFader::AudioSource)
      .Authored("InitialVolume", &AudioFader::InitialVolume)
      .Authored("TargetVolume", &AudioFader::TargetVolume)
      .Authored("Duration", &AudioFader::Duration)
      .Property("ElapsedTime", &AudioFader::ElapsedTime);
}

}  // namespace

void RegisterAudioComponents() {
  // The sources the managers play through are the engine's.
  LuaBind::RegisterEngineComponents();
  DeclareAudio(ComponentTarget::Registry());
}

// Declares the audio classes alone; unlike RegisterAudioComponents, it does not bring in the
// engine's own components first.
void BindAudio(lua_State* L) { DeclareAudio(ComponentTarget::Lua(L)); }

}  // namespace Korvel::Audio
