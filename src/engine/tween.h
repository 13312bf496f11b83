// Tween: moves one value of a target — a position, a local position, an anchored position, a
// scale, or any float through a getter and a setter — from where it is when the tween begins
// to an end value, over a duration in the engine's scaled time, along an easing curve
// (engine/easing.h; out-quad unless set). A tween waits its delay, reads its start value,
// plays (optionally looping), then completes: it sets the end value and runs its completion
// callback.
//
// Every tween belongs to its target object: once the target is destroyed the tween dies
// quietly, and a completion callback is tied to an owner (the target unless another is given)
// and dropped once that owner is gone. An exception from a getter, a setter or a callback is
// reported on the console like a hook's error and ends that tween only.
//
// Tweens advance at the frame loop's animation step (engine/frame_animation.h), in the order
// they were made, starting in the frame after the one that made them (as routine waits do).
// A started world (a new Runtime) drops every tween. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/easing.h"
#include "engine/object.h"
#include "engine/owned_call.h"
#include "engine/ref.h"
#include "engine/vector.h"

namespace Engine {

class RectTransform;
class Transform;

enum class LoopType : std::int32_t {
  Restart = 0,  // each loop starts again from the start value
  Yoyo = 1,     // every second loop runs back from the end to the start
};

enum class TweenState : std::int32_t {
  Delayed,    // waiting for its delay (or its first step)
  Playing,    // moving its value
  Completed,  // reached the end; its completion ran
  Killed,     // stopped before the end, or its target died
};

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // The world position of `transform`.
  static std::shared_ptr<Tween> Move(Transform& transform, Vector3 end, float duration);
  static std::shared_ptr<Tween> MoveLocal(Transform& transform, Vector3 end, float duration);
  // The anchored position of a UI object.
  static std::shared_ptr<Tween> MoveAnchored(RectTransform& transform, Vector2 end,
                                             float duration);
  // The local scale, to a vector or to the same factor on every axis.
  static std::shared_ptr<Tween> Scale(Transform& transform, Vector3 end, float duration);
  static std::shared_ptr<Tween> Scale(Transform& transform, float end, float duration);
  // Any float, read and written through `getter` and `setter`, which must touch nothing that
  // outlives `owner`; the tween dies with `owner`. Throws std::invalid_argument without owner.
  static std::shared_ptr<Tween> To(const Ref<Object>& owner, std::function<float()> getter,
                                   std::function<void(float)> setter, float end, float duration);

  Tween& SetEase(Ease ease);
  // Seconds to wait before the start value is read; only before the tween plays.
  Tween& SetDelay(float seconds);
  // Plays `loops` times in all (-1: forever, until killed).
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Runs `callback` once when the tween completes, unless the target is gone by then.
  // Replaces an earlier callback.
  Tween& OnComplete(std::function<void()> callback);
  // The same, owned by `owner` instead (Engine::OwnedCall): `function` is a member function of
  // the owner or a callable taking the owner first, and is dropped once the owner is gone.
  template <typename O, typename F>
    requires CallOwner<O>
  Tween& OnComplete(O&& owner, F&& function) {
    completion_ = [call = OwnedCall(std::forward<O>(owner), std::forward<F>(function))] { call(); };
    completionNeedsTarget_ = false;
    return *this;
  }

  // Stops the tween where it is; with `complete`, first sets the end value and runs the
  // completion. Does nothing to a tween that has already ended.
  void Kill(bool complete = false);

  TweenState state() const { return state_; }
  // Delayed or playing.
  bool IsActive() const { return state_ == TweenState::Delayed || state_ == TweenState::Playing; }
  bool IsComplete() const { return state_ == TweenState::Completed; }
  const Ref<Object>& target() const { return target_; }
  float duration() const { return duration_; }
  float delay() const { return delay_; }
  Ease ease() const { return ease_; }
  int loops() const { return loops_; }
  LoopType loopType() const { return loopType_; }
  int completedLoops() const { return completedLoops_; }
  // Seconds played in the current loop.
  float elapsed() const { return elapsed_; }

  // Kills every active tween of `target`; returns how many there were.
  static int KillAllOf(const Object& target, bool complete = false);
  static void KillAll(bool complete = false);
  // Tweens delayed or playing.
  static int ActiveCount();
  // The frame loop's animation step.
  static void AdvanceAll(float deltaTime);

 protected:
  Tween(const Ref<Object>& target, float duration);
  // Reads the start value.
  virtual void Begin() = 0;
  // Writes start + (end - start) * fraction.
  virtual void Apply(float fraction) = 0;

 private:
  // The eased fraction of the current point in the current loop.
  float Fraction() const;
  // The fraction the last loop ends at: the start for an even number of yoyo loops.
  float FinalFraction() const;
  void Finish(float fraction);
  void Advance(float deltaTime);
  void Fail(const char* where, const std::string& name);
  // Registers a new tween to be advanced from the next frame on.
  static std::shared_ptr<Tween> Add(std::shared_ptr<Tween> tween);

  Ref<Object> target_;
  float duration_;
  float delay_ = 0;
  float delayLeft_ = 0;
  float elapsed_ = 0;
  Ease ease_ = kDefaultEase;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  int completedLoops_ = 0;
  TweenState state_ = TweenState::Delayed;
  std::int64_t madeInFrame_ = 0;
  std::function<void()> completion_;
  bool completionNeedsTarget_ = true;
};

}  // namespace Engine
