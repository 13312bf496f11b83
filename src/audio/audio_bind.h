// Audio as catalogs and scripts see it. RegisterAudioComponents registers the audio
// components with the engine's component registry under their full names, with the
// engine's own types ("Engine.AudioSource": clip, volume, loop): "Korvel.Audio.AudioManager"
// (musicClips, musicAudioSource, soundAudioSource), "Korvel.AudioManager" (MusicSource,
// AudioSource, AudioClipList), "Korvel.Audio.AudioPlay" (clip) and "Korvel.Audio.AudioFader"
// (InitialVolume, TargetVolume, Duration); safe to call more than once. BindAudio declares
// the two managers, AudioPlay and AudioFader in a Lua state under "Korvel.Audio" and
// "Korvel". Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::Audio {

void RegisterAudioComponents();
void BindAudio(lua_State* L);

}  // namespace Korvel::Audio
