/*
 * Hands the component's clip to the shared audio manager, whose sound switch still applies.
 */
#include "audio/audio_play.h"

#include "audio/audio_manager.h"

namespace Korvel::Audio {

void AudioPlay::PlayOneShot() {
  if (auto manager = AudioManager::Instance()) manager->PlayOneShot(clip);
}

void AudioPlay::PlayOneShot(bool v) {
  if (v) PlayOneShot();
}

}  // namespace Korvel::Audio
