#include "audio/audio_fader.h"

#include <algorithm>

#include "engine/time.h"

namespace Korvel::Audio {

void AudioFader::Update() {
  if (!AudioSource) return;
  if (!AudioSource->IsPlaying()) AudioSource->Play();
  elapsedTime_ += Engine::Time::DeltaTime();
  // A zero duration jumps straight to the target instead of dividing by zero.
  const float t = Duration > 0 ? std::clamp(elapsedTime_ / Duration, 0.0f, 1.0f) : 1.0f;
  AudioSource->SetVolume(InitialVolume + (TargetVolume - InitialVolume) * t);
  if (elapsedTime_ > Duration) {
    AudioSource->Stop();
    SetEnabled(false);
  }
}

}  // namespace Korvel::Audio
