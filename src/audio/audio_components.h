// Registers the audio components with the engine's component registry under their full
// names: "Engine.AudioSource" (clip, volume, loop), "Korvel.Audio.AudioManager" (musicClips,
// musicAudioSource, soundAudioSource), "Korvel.AudioManager" (MusicSource, AudioSource,
// AudioClipList), "Korvel.Audio.AudioPlay" (clip) and "Korvel.Audio.AudioFader"
// (InitialVolume, TargetVolume, Duration). Safe to call more than once. Main thread only.
#pragma once

namespace Korvel::Audio {

void RegisterAudioComponents();

}  // namespace Korvel::Audio
