// The engine's audio under "Engine": clips, the one-shot log entries, and audio sources.
#include <optional>

#include "engine/asset_types.h"
#include "engine/audio_source.h"
#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

using namespace Engine;

// Called for the registry and for each Lua state. The clip and log entry classes need a Lua state
// and are skipped for the registry.
void DeclareEngineAudio(ComponentTarget target) {
  if (lua_State* L = target.L()) {
    Class<AudioClip>(L, "Engine.AudioClip")
        .ReadOnly("name", &AudioClip::name)
        .ReadOnly("length", &AudioClip::length);
    // Bound as a value class with read-only fields, so a script can inspect a log entry but not
    // change it.
    Class<OneShotPlay>(L, "Engine.OneShotPlay")
        .Value()
        .ReadOnly("source", &OneShotPlay::source)
        .ReadOnly("clip", &OneShotPlay::clip)
        .ReadOnly("volumeScale", &OneShotPlay::volumeScale)
        .ReadOnly("frame", &OneShotPlay::frame);
  }
  // Clip, volume and loop are open to catalogs and scripts alike, and both write through the
  // setters. Playback state is read-only, and the one-shot log is static, shared by all sources.
  ComponentClass<AudioSource>(target, "Engine.AudioSource")
      .Base<Component>()
      .AuthoredProperty("clip", &AudioSource::Clip, &AudioSource::SetClip)
      .AuthoredProperty("volume", &AudioSource::Volume, &AudioSource::SetVolume)
      .AuthoredProperty("loop", &AudioSource::Loop, &AudioSource::SetLoop)
      .Property("isPlaying", &AudioSource::IsPlaying)
      .Property("time", &AudioSource::PlaybackTime)
      .Property("playCount", &AudioSource::PlayCount)
      .Property("oneShots", &AudioSource::OneShots)
      .Method("Play", &AudioSource::Play)
      .Method("Stop", &AudioSource::Stop)
      .Method("PlayOneShot", [](AudioSource& source, const AudioClipPointer& clip, std::optional<float> volumeScale) {
        // Without a volume scale the clip plays at scale 1.
        source.PlayOneShot(clip, volumeScale.value_or(1));
      })
      .Static("OneShotLog", &AudioSource::OneShotLog)
      .Static("ClearOneShotLog", &AudioSource::ClearOneShotLog);
}

}  // namespace Korvel::LuaBind
