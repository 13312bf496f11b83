// Korvel::AudioManager: the simpler single-instance player the scripts drive, playing clips
// from an authored list by name. Sources not authored are made on its own object when it
// wakes. Main thread only.
#pragma once

#include <string_view>
#include <vector>

#include "core/singleton_behaviour.h"
#include "engine/audio_source.h"
#include "engine/ref.h"

namespace Korvel {

class AudioManager : public SingletonBehaviour<AudioManager> {
 public:
  Engine::Ref<Engine::AudioSource> MusicSource;
  Engine::Ref<Engine::AudioSource> AudioSource;
  std::vector<Engine::AudioClipPointer> AudioClipList;

  // The first clip of AudioClipList with that name; none, with the Error line
  // "Get audio clip {name} failed", when there is none.
  Engine::AudioClipPointer GetAudioClip(std::string_view name) const;
  // Starts the music source with its current clip.
  void PlayMusic();
  // Makes the named clip the music and plays it from the beginning, even when it was playing.
  void PlayMusic(std::string_view name);
  void StopMusic();
  // Plays the named clip, or `clip`, once on the effects source.
  void PlayAudio(std::string_view name);
  void PlayAudio(const Engine::AudioClipPointer& clip);

 protected:
  void OnAwake() override;
};

}  // namespace Korvel
