// Animator: plays named states of a UI object's animation, one at a time. Each state has a
// clip length in seconds, loops or ends (then plays its `next` state, if any), and carries
// animation events at times in its clip. Playing advances by the engine's scaled frame time
// times `speed`, after the frame's routines (see runtime.h); nothing moves, the state is what
// a viewer reads. An event reaches the components of the animator's object that implement
// AnimationEventReceiver, and the listeners added in code, each tied to an owner and dropped
// once the owner is gone. An exception in a receiver or listener is reported on the console
// and playing goes on. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/field_codec.h"
#include "engine/ref.h"

namespace Engine {

struct AnimationEvent {
  float time = 0;
  // What receivers look at to tell events apart.
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
};

struct AnimatorState {
  std::string name;
  float length = 1;
  bool loop = false;
  std::string next;
  std::vector<AnimationEvent> events;
};

struct AnimatorStateInfo {
  std::string name;
  float length = 0;
  // Loops completed plus the fraction of the current one; 1 when a state that ends has ended.
  float normalizedTime = 0;
  bool loop = false;
};

class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

class Animator : public Component {
 public:
  std::vector<AnimatorState> states;
  // Played when the animator is first enabled, if set.
  std::string defaultState;
  float speed = 1;

  // Plays a state from `normalizedTime` (0 the start, 1 the end) of its clip. `layer` is -1
  // or 0: there is one layer. An unknown state is reported as a warning and changes nothing.
  void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
  bool HasState(const std::string& stateName) const;
  // Empty before anything played.
  const std::string& CurrentStateName() const { return current_; }
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  // A state plays and has not reached the end of a clip that ends.
  bool IsPlaying() const;

  // Calls `callback` when playback of `stateName` reaches `time` seconds, for as long as
  // `owner` lives.
  void AddEventListener(const std::string& stateName, float time, Ref<Object> owner,
                        std::function<void()> callback);
  std::size_t EventListenerCount() const { return listeners_.size(); }

  // Moves the current state on by `seconds` of clip time, raising the events passed.
  void Advance(float seconds);
  // The frame loop's step: every active, enabled animator by Time::DeltaTime × speed.
  static void AdvanceAll();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Listener {
    std::string state;
    float time = 0;
    Ref<Object> owner;
    std::function<void()> callback;
  };

  const AnimatorState* FindState(const std::string& stateName) const;
  // Raises the events of the current state in (from, to], or [from, to] when `fromIncluded`;
  // false when a receiver changed the state or ended the animator.
  bool RaiseEvents(float from, float to, bool fromIncluded);

  std::string current_;
  float time_ = 0;
  std::int64_t loops_ = 0;
  bool startPending_ = false;  // events at the start time have yet to be raised
  bool defaultPlayed_ = false;
  std::uint64_t playCount_ = 0;
  std::vector<Listener> listeners_;
};

template <>
struct FieldCodec<AnimationEvent> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at);
  static void Assign(AnimationEvent& target, const FieldValue& value, FieldResolver& resolver);
};

template <>
struct FieldCodec<AnimatorState> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at);
  static void Assign(AnimatorState& target, const FieldValue& value, FieldResolver& resolver);
};

}  // namespace Engine
