// Korvel::Audio::AudioManager: the single-instance player of music and effects the battle
// and the sound button use. Its music and sound switches start on and are restored from the
// saved settings (audio_settings.h) when it first runs; effects can be loaded by address on
// demand. Sources not authored are made on its own object when it wakes. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/singleton_behaviour.h"
#include "engine/audio_source.h"
#include "engine/ref.h"

namespace Korvel::Audio {

class AudioManager : public SingletonBehaviour<AudioManager> {
 public:
  std::vector<Engine::AudioClipPointer> musicClips;
  Engine::Ref<Engine::AudioSource> musicAudioSource;
  Engine::Ref<Engine::AudioSource> soundAudioSource;

  bool IsMusicOn() const { return isMusicOn_; }
  // Stores the switch and enables or disables the music source, so music is silent when off.
  void SetIsMusicOn(bool on);
  bool IsSoundOn() const { return isSoundOn_; }
  // Effects are skipped while off.
  void SetIsSoundOn(bool on) { isSoundOn_ = on; }

  // The first of musicClips with that name, or nullptr (nothing is logged).
  Engine::AudioClipPointer GetAudioClip(std::string_view name) const;
  // Plays the named music clip unless it is already the music source's clip (then nothing
  // happens, even when it is not playing). An unknown name does nothing.
  void PlayMusic(std::string_view music);
  // Removes the clip from the music source, which stops the music.
  void StopMusic();
  // Plays `clip` once on the sound source when given and sound is on.
  void PlayOneShot(const Engine::AudioClipPointer& clip);
  // When the name is not empty and sound is on, loads the audio clip at that address and
  // plays it once when the load succeeds; a failed load is silent.
  void PlayOneShotName(const std::string& clipName);

 protected:
  void OnAwake() override;
  void Start() override;

 private:
  bool isMusicOn_ = true;
  bool isSoundOn_ = true;
};

}  // namespace Korvel::Audio
