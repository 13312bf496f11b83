// Animation: plays named states, one per clip, on its object, as a viewer would show them.
// Each state has its own time, speed, weight and wrap mode; Play switches to a state at once
// and CrossFade blends to it over a fade time. Playing states advance in the engine's scaled
// time at the frame loop's animation step (engine/frame_animation.h) while the component is
// enabled on an active object; a state that plays once stops by itself at the end of its clip.
// Nothing is drawn. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/live_list.h"

namespace Engine {

class Animation;

// One clip as it plays on one Animation. Shared with scripts; a state whose Animation is gone
// keeps its last values and no longer advances.
class AnimationState {
 public:
  AnimationState(std::string name, std::shared_ptr<const AnimationClip> clip);

  const std::string& name() const { return name_; }
  const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }
  // The clip's length in seconds.
  float length() const { return clip_ ? clip_->length : 0.0f; }

  // Playback rate: 1 normal, 2 twice as fast, negative backwards.
  float speed = 1;
  // Seconds into the clip; past the length for a state that loops.
  float time = 0;
  // How much the state shows, 0 to 1; fades follow CrossFade.
  float weight = 0;
  // Whether the state is playing.
  bool enabled = false;
  // Default takes the clip's mode (Once when the clip has none either).
  WrapMode wrapMode = WrapMode::Default;

  // time / length: 1 at the end of the first pass; 0 for a clip without length.
  float normalizedTime() const;
  void SetnormalizedTime(float value) { time = value * length(); }

 private:
  friend class Animation;

  std::string name_;
  std::shared_ptr<const AnimationClip> clip_;
  float fadeTarget_ = 1;
  float fadeRate_ = 0;  // weight per second towards fadeTarget_; 0 when not fading
};

class Animation : public Component {
 public:
  // Plays the default clip when the component is enabled.
  bool playAutomatically = true;

  // The default clip, played by Play() and by playAutomatically; its state is added if needed.
  const std::shared_ptr<const AnimationClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<const AnimationClip> clip);
  // Adds a state for each clip, named after it.
  void SetClips(const std::vector<std::shared_ptr<const AnimationClip>>& clips);
  // Adds a state named `name` (the clip's name when empty), replacing one of the same name.
  void AddClip(std::shared_ptr<const AnimationClip> clip, std::string name = {});
  void RemoveClip(const std::string& name);
  int GetClipCount() const { return static_cast<int>(States().size()); }

  // Setting it sets the mode of every state, and of states added later; Default leaves each
  // state to its clip's mode.
  WrapMode wrapMode() const { return wrapMode_; }
  void SetwrapMode(WrapMode mode);

  // The state of that name, or nullptr.
  std::shared_ptr<AnimationState> GetState(const std::string& name) const;
  bool HasState(std::string_view name) const;
  // Every state, in the order the clips were added.
  const std::vector<std::shared_ptr<AnimationState>>& States() const { return states_; }

  // Plays the state at full weight and stops every other; a state already playing keeps its
  // time. Without a name, the default clip. False, with a console warning, when there is no
  // such state.
  bool Play();
  bool Play(const std::string& name);
  // Fades the state in over `fadeLength` seconds and every other playing state out; states
  // that fade out stop. A state already playing keeps its time.
  void CrossFade(const std::string& name, float fadeLength = 0.3f);
  bool IsPlaying(const std::string& name) const;
  // Whether any state is playing.
  bool isPlaying() const;
  // The state last started by Play or CrossFade while it is still playing; empty otherwise.
  std::string currentStateName() const;
  // Stops and rewinds every state, or the named one.
  void Stop();
  void Stop(const std::string& name);
  // Sets the time of every state, or of the named one, back to 0.
  void Rewind();
  void Rewind(const std::string& name);

  // The frame loop's animation step: every enabled Animation advances by `deltaTime`.
  static void AdvanceAll(float deltaTime);

  ~Animation() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Advance(float deltaTime);
  const std::shared_ptr<AnimationState>* Lookup(std::string_view name) const;
  // As Lookup, with a console warning naming `action` when there is no such state.
  const std::shared_ptr<AnimationState>* Find(const std::string& name, const char* action) const;
  static WrapMode ModeOf(const AnimationState& state);
  static void StopState(AnimationState& state);
  std::size_t advancingSlot_ = static_cast<std::size_t>(-1);  // place in Advancing()
  // The enabled animations, which the animation step advances.
  static detail::LiveList<Animation, &Animation::advancingSlot_>& Advancing();

  std::shared_ptr<const AnimationClip> clip_;
  WrapMode wrapMode_ = WrapMode::Default;
  std::vector<std::shared_ptr<AnimationState>> states_;
  std::shared_ptr<AnimationState> current_;
};

}  // namespace Engine
