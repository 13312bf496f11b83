// AudioFader: fades the volume of the audio source on its scene object from InitialVolume to
// TargetVolume over Duration seconds (scaled time) from each time it is enabled, starting the
// source if it is not playing; past the end it stops the source and disables itself, so
// disabling and enabling it runs the fade again. Main thread only.
#pragma once

#include "engine/audio_source.h"
#include "engine/component.h"
#include "engine/ref.h"

namespace Korvel::Audio {

class AudioFader : public Engine::Component {
 public:
  // The source on the same object, found when the fader is created.
  Engine::Ref<Engine::AudioSource> AudioSource;
  float InitialVolume = 1;
  float TargetVolume = 0;
  float Duration = 1;

  float ElapsedTime() const { return elapsedTime_; }

 protected:
  void Awake() override { AudioSource = GetComponent<Engine::AudioSource>(); }
  void OnEnable() override { elapsedTime_ = 0; }
  void Update() override;

 private:
  float elapsedTime_ = 0;
};

}  // namespace Korvel::Audio
