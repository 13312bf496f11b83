// AudioPlay: plays its clip once through Korvel::Audio::AudioManager when its owner (usually
// a button or toggle) asks. Main thread only.
#pragma once

#include "engine/audio_source.h"
#include "engine/component.h"

namespace Korvel::Audio {

class AudioPlay : public Engine::Component {
 public:
  Engine::AudioClipPointer clip;

  // AudioManager.Instance.PlayOneShot(clip); nothing during shutdown.
  void PlayOneShot();
  // The same, only when `v` is true (for toggles that report their new state).
  void PlayOneShot(bool v);
};

}  // namespace Korvel::Audio
