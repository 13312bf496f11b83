/*
 * Keeps running tweens in one list and steps them once per frame. The factories wrap a getter and
 * a setter in a ValueTween and hand it to Add; AdvanceAll then takes it through its delay, the
 * reading of its start value, its loops and its completion. Begin has to run before Apply, which
 * computes from the start value it stores. Setters and completions may make or kill tweens in
 * mid-pass, so ending one just changes its state and the list shrinks after the pass.
 */
#include "engine/tween.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace Engine {
namespace {

std::vector<std::shared_ptr<Tween>>& Registry() {
  static std::vector<std::shared_ptr<Tween>> tweens;
  // The first call also hooks the list to the world reset; a static's initializer runs once, so
  // the handler is not added twice.
  static const bool clearedWithTheWorld = [] {
    Runtime::WorldReset.Add([] { tweens.clear(); });
    return true;
  }();
  (void)clearedWithTheWorld;
  return tweens;
}

// A tween of a value of type V (float, Vector2, Vector3) between a start read when the tween
// begins and a fixed end, through a getter and a setter of their own types (the engine's own
// tweens call theirs directly, without a std::function).
template <typename V, typename Getter, typename Setter>
class ValueTween final : public Tween {
 public:
  ValueTween(const Ref<Object>& target, Getter getter, Setter setter, V end, float duration)
      : Tween(target, duration), getter_(std::move(getter)), setter_(std::move(setter)),
        end_(end) {}

 protected:
  // Read here and not at construction, so a change of the value during the delay moves the
  // starting point.
  void Begin() override { start_ = getter_(); }
  void Apply(float fraction) override { setter_(start_ + (end_ - start_) * fraction); }

 private:
  Getter getter_;
  Setter setter_;
  V start_{};
  V end_;
};

template <typename V, typename Getter, typename Setter>
std::shared_ptr<Tween> Make(const Ref<Object>& target, Getter getter, Setter setter, V end,
                            float duration) {
  return std::make_shared<ValueTween<V, Getter, Setter>>(target, std::move(getter),
                                                         std::move(setter), end, duration);
}

std::string NameOf(const Ref<Object>& object) {
  const Object* alive = object.Get();
  return alive ? alive->Name() : std::string("(destroyed)");
}

}  // namespace

// A negative duration becomes 0, which finishes a loop in one step. The frame number lets
// AdvanceAll hold the tween back until a later frame.
Tween::Tween(const Ref<Object>& target, float duration)
    : target_(target), duration_(std::max(0.0f, duration)), madeInFrame_(Time::FrameCount()) {}

Tween::~Tween() = default;

std::shared_ptr<Tween> Tween::Add(std::shared_ptr<Tween> tween) {
  Registry().push_back(tween);
  return tween;
}

std::shared_ptr<Tween> Tween::Move(Transform& transform, Vector3 end, float duration) {
  // The lambdas keep a Ref instead of the C++ reference; Advance and Kill test the target before
  // they use them.
  const Ref<Transform> t(transform);
  return Add(Make<Vector3>(
      t, [t] { return t->Position(); }, [t](Vector3 v) { t->SetPosition(v); }, end, duration));
}

std::shared_ptr<Tween> Tween::MoveLocal(Transform& transform, Vector3 end, float duration) {
  const Ref<Transform> t(transform);
  return Add(Make<Vector3>(
      t, [t] { return t->LocalPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, end,
      duration));
}

std::shared_ptr<Tween> Tween::MoveAnchored(RectTransform& transform, Vector2 end,
                                           float duration) {
  const Ref<RectTransform> t(transform);
  return Add(Make<Vector2>(
      t, [t] { return t->AnchoredPosition(); }, [t](Vector2 v) { t->SetAnchoredPosition(v); },
      end, duration));
}

std::shared_ptr<Tween> Tween::Scale(Transform& transform, Vector3 end, float duration) {
  const Ref<Transform> t(transform);
  return Add(Make<Vector3>(
      t, [t] { return t->LocalScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, end,
      duration));
}

std::shared_ptr<Tween> Tween::Scale(Transform& transform, float end, float duration) {
  return Scale(transform, Vector3(end, end, end), duration);
}

std::shared_ptr<Tween> Tween::To(const Ref<Object>& owner, std::function<float()> getter,
                                 std::function<void(float)> setter, float end, float duration) {
  if (!owner) throw std::invalid_argument("a tween of a value needs a live owner");
  if (!getter || !setter) {
    throw std::invalid_argument("a tween of a value needs a getter and a setter");
  }
  return Add(Make<float>(owner, std::move(getter), std::move(setter), end, duration));
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  // Sets the whole wait anew: SetDelay(2) after one of 3 seconds leaves 2 more. Once the tween
  // plays, a call changes nothing.
  if (state_ == TweenState::Delayed) delay_ = delayLeft_ = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  // -5 becomes -1 and 0 becomes 1, so the tests of loops_ > 0 elsewhere separate finite from
  // endless.
  loops_ = loops < 0 ? -1 : std::max(1, loops);
  loopType_ = type;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  completion_ = std::move(callback);
  completionNeedsTarget_ = true;
  return *this;
}

// Mirrors the time before easing, so a yoyo's way back retraces its way out: 1 s into the second
// loop of a 4 s tween, t is 0.25 and 0.75 is eased.
float Tween::Fraction() const {
  const float t = duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f;
  const bool backwards = loopType_ == LoopType::Yoyo && completedLoops_ % 2 == 1;
  return Evaluate(ease_, backwards ? 1 - t : t);
}

// Bypasses the easing curve: a yoyo ends at 0 after 2 loops and at 1 after 3; an endless tween
// completed by Kill ends at 1.
float Tween::FinalFraction() const {
  return loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0 ? 0.0f : 1.0f;
}

void Tween::Fail(const char* where, const std::string& name) {
  state_ = TweenState::Killed;
  detail::Lifecycle::ReportException(where, name);
}

void Tween::Finish(float fraction) {
  try {
    Apply(fraction);
  } catch (...) {
    Fail("Tween", NameOf(target_));
    return;
  }
  // Set before the callback, so a Kill from inside it finds the tween ended and does nothing.
  state_ = TweenState::Completed;
  if (!completion_ || (completionNeedsTarget_ && !target_)) return;
  // The callback may destroy the target or its owner: nothing here is touched after it.
  const auto callback = std::move(completion_);
  const std::string targetName = NameOf(target_);
  try {
    callback();
  } catch (...) {
    detail::Lifecycle::ReportException("Tween completion", targetName);
  }
}

// Inline in AdvanceAll, which calls it for every tween each frame.
inline void Tween::Advance(float deltaTime) {
  if (!IsActive()) return;
  if (!target_) {
    state_ = TweenState::Killed;
    return;
  }
  try {
    if (state_ == TweenState::Delayed) {
      delayLeft_ -= deltaTime;
      if (delayLeft_ > 0) return;
      // Time past the delay goes to the first loop: with 0.1 s left and a step of 0.25 s, 0.15 s
      // are played.
      deltaTime = -delayLeft_;
      delayLeft_ = 0;
      state_ = TweenState::Playing;
      Begin();
    }
    elapsed_ += deltaTime;
    // A long step can finish several loops: 2.5 s played of a 1 s tween with 3 loops leaves two
    // completed and 0.5 s in the third.
    while (elapsed_ >= duration_) {
      if (loops_ > 0 && completedLoops_ + 1 >= loops_) {
        completedLoops_ = loops_;
        elapsed_ = duration_;
        break;
      }
      ++completedLoops_;
      elapsed_ = duration_ > 0 ? elapsed_ - duration_ : 0;
      if (duration_ <= 0) break;  // an endless zero-length tween loops once per step
    }
  } catch (...) {
    Fail("Tween", NameOf(target_));
    return;
  }
  if (loops_ > 0 && completedLoops_ >= loops_) {
    Finish(FinalFraction());
    return;
  }
  try {
    Apply(Fraction());
  } catch (...) {
    Fail("Tween", NameOf(target_));
  }
}

void Tween::Kill(bool complete) {
  if (!IsActive()) return;
  if (!complete || !target_) {
    state_ = TweenState::Killed;
    return;
  }
  // The end value is computed from the start, which a waiting tween has not read yet.
  if (state_ == TweenState::Delayed) {
    try {
      Begin();
    } catch (...) {
      Fail("Tween", NameOf(target_));
      return;
    }
  }
  // An endless tween (-1) keeps its count; a finite one takes its full number.
  completedLoops_ = std::max(loops_, completedLoops_);
  elapsed_ = duration_;
  Finish(FinalFraction());
}

int Tween::KillAllOf(const Object& target, bool complete) {
  int killed = 0;
  // Copy: a completion may make or kill tweens.
  const auto tweens = Registry();
  for (const auto& tween : tweens) {
    if (tween->IsActive() && tween->target_.Handle() == target.Handle()) {
      tween->Kill(complete);
      ++killed;
    }
  }
  return killed;
}

void Tween::KillAll(bool complete) {
  // A copy as in KillAllOf, so tweens made by a completion are not killed here.
  const auto tweens = Registry();
  for (const auto& tween : tweens) tween->Kill(complete);
}

int Tween::ActiveCount() {
  // Ended tweens stay listed until AdvanceAll erases them, so the size of the list could be too
  // high.
  const auto& tweens = Registry();
  return static_cast<int>(std::count_if(tweens.begin(), tweens.end(),
                                        [](const auto& tween) { return tween->IsActive(); }));
}

void Tween::AdvanceAll(float deltaTime) {
  auto& tweens = Registry();
  const std::int64_t frame = Time::FrameCount();
  // Tweens added during the pass lie past this count and are left for a later one.
  const std::size_t count = tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A completion may add tweens and move the list, but the list keeps every tween alive
    // until the end of this pass.
    Tween* tween = tweens[i].get();
    if (tween->madeInFrame_ < frame) tween->Advance(deltaTime);
  }
  std::erase_if(tweens, [](const auto& tween) { return !tween->IsActive(); });
}

}  // namespace Engine
