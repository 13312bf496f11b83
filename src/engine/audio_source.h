// AudioSource: plays audio clips on a scene object. Nothing is heard: the source keeps its
// clip, whether it is playing, its volume and play position, and a record of every one-shot
// play, which tests and the CLI read. A disabled source (or one on an inactive object) is
// silent and keeps its state; it carries on when enabled again. A clip with a length stops
// at its end unless the source loops; a clip of length 0 plays until stopped. Main thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/component.h"

namespace Engine {

using AudioClipPointer = std::shared_ptr<const AudioClip>;

// One play of a clip "once", overlapping whatever else the source plays.
struct OneShotPlay {
  std::string source;  // the scene object's name
  std::string clip;
  float volumeScale = 1;
  std::int64_t frame = 0;
};

class AudioSource : public Component {
 public:
  const AudioClipPointer& Clip() const { return clip_; }
  // A new clip (or none) stops the current playback.
  void SetClip(AudioClipPointer clip);

  // In [0, 1]; values outside are clamped.
  float Volume() const { return volume_; }
  void SetVolume(float volume);

  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }

  // Starts the clip from the beginning (again, when it was playing). Without a clip nothing
  // plays.
  void Play();
  void Stop();
  // Playing, and enabled on an active object.
  bool IsPlaying() const;
  // Seconds into the clip.
  float PlaybackTime() const { return time_; }
  // How many times playback has been started.
  int PlayCount() const { return playCount_; }

  // Plays `clip` once over the current playback. On a disabled source, or without a clip,
  // nothing plays and a warning goes to the console.
  void PlayOneShot(const AudioClipPointer& clip, float volumeScale = 1);
  // This source's one-shot plays, oldest first.
  const std::vector<OneShotPlay>& OneShots() const { return oneShots_; }

  // Every source's one-shot plays in this process, oldest first, up to kOneShotLogLimit.
  static std::vector<OneShotPlay> OneShotLog();
  static void ClearOneShotLog();
  static constexpr std::size_t kOneShotLogLimit = 10000;

 protected:
  void Update() override;

 private:
  AudioClipPointer clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playing_ = false;
  float time_ = 0;
  int playCount_ = 0;
  std::vector<OneShotPlay> oneShots_;
};

}  // namespace Engine
