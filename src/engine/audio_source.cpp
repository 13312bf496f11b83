/*
 * Simulates playback by advancing a time counter instead of producing sound. Play starts the
 * counter at zero, Update adds each frame's delta time and wraps or stops at the clip's end, and
 * Stop and SetClip rewind it. One-shots bypass that state: they are recorded in the source's own
 * list and in a process-wide log that all sources share.
 */
#include "engine/audio_source.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/console.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace Engine {
namespace {

std::deque<OneShotPlay>& Log() {
  static std::deque<OneShotPlay> log;
  return log;
}

}  // namespace

void AudioSource::SetClip(AudioClipPointer clip) {
  clip_ = std::move(clip);
  playing_ = false;
  time_ = 0;
}

void AudioSource::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::Play() {
  if (!clip_) return;
  playing_ = true;
  time_ = 0;
  ++playCount_;
}

void AudioSource::Stop() {
  playing_ = false;
  time_ = 0;
}

bool AudioSource::IsPlaying() const { return playing_ && IsActiveAndEnabled(); }

void AudioSource::PlayOneShot(const AudioClipPointer& clip, float volumeScale) {
  if (!clip) {
    Console::Warning("PlayOneShot was called with no clip");
    return;
  }
  if (!IsActiveAndEnabled()) {
    Console::Warning("Can not play a disabled audio source ('" + Name() + "')");
    return;
  }
  OneShotPlay play{Name(), clip->name, volumeScale, Time::FrameCount()};
  oneShots_.push_back(play);
  auto& log = Log();
  // Makes room before appending, so the shared log holds at most kOneShotLogLimit entries and
  // loses the oldest first.
  if (log.size() == kOneShotLogLimit) log.pop_front();
  log.push_back(std::move(play));
}

std::vector<OneShotPlay> AudioSource::OneShotLog() {
  return {Log().begin(), Log().end()};
}

void AudioSource::ClearOneShotLog() { Log().clear(); }

void AudioSource::Update() {
  if (!playing_ || !clip_) return;
  time_ += Time::DeltaTime();
  if (clip_->length > 0 && time_ >= clip_->length) {
    if (loop_) {
      // Keeps the overshoot so that loops do not drift: a 2 second clip that reaches 2.1 goes on
      // from 0.1.
      time_ = std::fmod(time_, clip_->length);
    } else {
      Stop();
    }
  }
}

}  // namespace Engine
