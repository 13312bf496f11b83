// Audio under "Korvel.Audio" and "Korvel" (the two managers, AudioPlay, AudioFader) and the
// engine's audio sources and clips under "Engine"; and the reader of the scripts' saved
// switches, which runs "appData.bin" in the Lua environment for the audio layer.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "audio/audio_fader.h"
#include "audio/audio_manager.h"
#include "audio/audio_play.h"
#include "audio/audio_settings.h"
#include "audio/script_audio_manager.h"
#include "engine/asset_types.h"
#include "engine/audio_source.h"
#include "lua/bind/class.h"
#include "lua/bindings/bindings.h"
#include "lua/lua_manager.h"

namespace Korvel::LuaBindings {

using Engine::AudioClip;
using Engine::AudioClipPointer;
using Engine::AudioSource;
using LuaBind::Class;
using LuaBind::Of;

namespace {

// One switch of the settings table on top of the stack: empty when absent.
std::optional<bool> ReadSwitch(lua_State* L, const char* key) {
  // A raw lookup, so a metatable on the settings table cannot supply a value. The key is replaced
  // by the result, which leaves one slot to pop.
  lua_pushstring(L, key);
  const int type = lua_rawget(L, -2);
  std::optional<bool> value;
  if (type == LUA_TBOOLEAN) value = lua_toboolean(L, -1) != 0;
  // Popped before the type check so that a throw leaves the settings table on top, where the
  // caller's handler expects it.
  lua_pop(L, 1);
  // Nothing is coerced: 1 or "true" throws, while a missing key returns empty and stays distinct
  // from an explicit false.
  if (type != LUA_TNIL && type != LUA_TBOOLEAN) {
    throw std::runtime_error(std::string("appData.bin: '") + key + "' is not a boolean");
  }
  return value;
}

}  // namespace

// Runs the bytes as a Lua chunk and reads its result. A missing environment is a logic_error, a
// result that is not a table a runtime_error. For example, a chunk returning {music = false} gives
// music = false and leaves sound empty.
Audio::SavedSwitches RunSettingsChunk(const std::string& bytes) {
  LuaManager* manager = LuaManager::Instance().Get();
  if (!manager || !manager->LuaEnv()) throw std::logic_error("appData.bin: there is no Lua environment");
  LuaBind::LuaRef result = manager->LuaEnv()->LoadString(bytes, "chunk").Call<LuaBind::LuaRef>();
  lua_State* L = manager->L();
  LuaBind::HostScope scope(L);
  if (!result.Valid()) throw std::runtime_error("appData.bin does not return a table");
  result.Push(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    throw std::runtime_error("appData.bin does not return a table");
  }
  Audio::SavedSwitches switches;
  // ReadSwitch throws on a wrong type while the table is still pushed, so it is popped here before
  // the exception goes on; the normal path pops it below.
  try {
    switches.music = ReadSwitch(L, "music");
    switches.sound = ReadSwitch(L, "sound");
  } catch (...) {
    lua_pop(L, 1);
    throw;
  }
  lua_pop(L, 1);
  return switches;
}

void BindAudio(lua_State* L) {
  // The switches go through their getters and setters, while musicClips and the two sources are
  // bound to the members directly. Instance is asked for inside the lambda rather than captured at
  // binding time.
  Class<Audio::AudioManager>(L, "Korvel.Audio.AudioManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return Audio::AudioManager::Instance(); })
      .List("musicClips", &Audio::AudioManager::musicClips)
      .Field("musicAudioSource", &Audio::AudioManager::musicAudioSource)
      .Field("soundAudioSource", &Audio::AudioManager::soundAudioSource)
      .Property("IsMusicOn", &Audio::AudioManager::IsMusicOn, &Audio::AudioManager::SetIsMusicOn)
      .Property("IsSoundOn", &Audio::AudioManager::IsSoundOn, &Audio::AudioManager::SetIsSoundOn)
      .Method("GetAudioClip", &Audio::AudioManager::GetAudioClip)
      .Method("PlayMusic", &Audio::AudioManager::PlayMusic)
      .Method("StopMusic", &Audio::AudioManager::StopMusic)
      .Method("PlayOneShot", &Audio::AudioManager::PlayOneShot)
      .Method("PlayOneShotName", &Audio::AudioManager::PlayOneShotName);
  // A different type from Audio::AudioManager above, found by its unqualified name. Of picks each
  // overload by signature, since the bare address of PlayMusic or PlayAudio would be ambiguous.
  // PlayAudio takes either a string or a clip pointer.
  Class<AudioManager>(L, "Korvel.AudioManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return AudioManager::Instance(); })
      .Field("MusicSource", &AudioManager::MusicSource)
      .Field("AudioSource", &AudioManager::AudioSource)
      .List("AudioClipList", &AudioManager::AudioClipList)
      .Method("GetAudioClip", &AudioManager::GetAudioClip)
      .Method("PlayMusic", Of<void()>(&AudioManager::PlayMusic), Of<void(std::string_view)>(&AudioManager::PlayMusic))
      .Method("StopMusic", &AudioManager::StopMusic)
      .Method("PlayAudio", Of<void(std::string_view)>(&AudioManager::PlayAudio),
              Of<void(const AudioClipPointer&)>(&AudioManager::PlayAudio));
  // Both overloads share one Lua name: PlayOneShot() and PlayOneShot(true) reach different C++
  // functions.
  Class<Audio::AudioPlay>(L, "Korvel.Audio.AudioPlay")
      .Base<Engine::Component>()
      .Field("clip", &Audio::AudioPlay::clip)
      .Method("PlayOneShot", Of<void()>(&Audio::AudioPlay::PlayOneShot), Of<void(bool)>(&Audio::AudioPlay::PlayOneShot));
  // ElapsedTime is given a getter and no setter, unlike the source, volumes and duration, which
  // are bound as plain fields.
  Class<Audio::AudioFader>(L, "Korvel.Audio.AudioFader")
      .Base<Engine::Component>()
      .Field("AudioSource", &Audio::AudioFader::AudioSource)
      .Field("InitialVolume", &Audio::AudioFader::InitialVolume)
      .Field("TargetVolume", &Audio::AudioFader::TargetVolume)
      .Field("Duration", &Audio::AudioFader::Duration)
      .Property("ElapsedTime", &Audio::AudioFader::ElapsedTime);
}

}  // namespace Korvel::LuaBindings
