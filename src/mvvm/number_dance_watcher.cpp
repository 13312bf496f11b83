/*
 * Animates an integer label towards its latest value. OnValueChanged stores targetValue_ and
 * starts Count, which moves currValue_ towards it and calls Show after each step; OnEnable
 * completes a count that was cut short. The first value sets initialized_ and skips the animation,
 * as there is no earlier number to count from.
 */
#include "mvvm/number_dance_watcher.h"

#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "core/log.h"
#include "engine/scene_object.h"
#include "package/util.h"

namespace Korvel::MVVM::Watcher {

void NumberDanceWatcher::Awake() {
  if (auto text = sceneObject().GetComponent<Engine::Text>()) {
    text_ = text;
  } else if (auto rich = sceneObject().GetComponent<Engine::RichText>()) {
    text_ = rich;
  } else {
    Log::Errorf("NumberDanceWatcher on {0} needs a Text or RichText label on its object",
                Util::GetFullPath(transform()));
  }
}

void NumberDanceWatcher::OnEnable() {
  if (initialized_ && targetValue_ != currValue_) {
    currValue_ = targetValue_;
    Show();
  }
}

void NumberDanceWatcher::OnValueChanged(int value) {
  if (!initialized_) {
    targetValue_ = currValue_ = value;
    initialized_ = true;
    Show();
    return;
  }
  if (value == targetValue_) return;
  targetValue_ = value;
  if (sceneObject().ActiveInHierarchy()) {
    // The old count is stopped first, so two routines never change currValue_ together; the new
    // one goes on from the number now shown.
    StopRoutine(counting_);
    counting_ = StartRoutine(Count());
  } else {
    currValue_ = value;
    Show();
  }
}

Engine::Routine NumberDanceWatcher::Count() {
  // In 64 bits, so the difference of two extreme ints has a value.
  const long long difference = static_cast<long long>(targetValue_) - currValue_;
  const long long steps = std::min<long long>(std::llabs(difference), MaxFadeCount);
  if (steps <= 0) {
    // Nothing to count, or no steps allowed (MaxFadeCount 0): the value shows at once.
    currValue_ = targetValue_;
    Show();
    co_return;
  }
  // The division drops the remainder, which the last step makes up by taking targetValue_ itself.
  // From 0 to 25 in 10 steps, step is 2: the label shows 2, 4 and so on to 18, then 25. As steps
  // is at most the difference, step is never 0.
  const long long step = difference / steps;
  const float interval = FPS > 0 ? 1.0f / static_cast<float>(FPS) : 0.0f;
  for (long long remaining = steps; remaining > 0;) {
    co_await Engine::WaitSeconds{interval};
    --remaining;
    currValue_ = remaining == 0 ? targetValue_ : static_cast<int>(currValue_ + step);
    Show();
  }
}

void NumberDanceWatcher::Show() {
  if (text_) text_->SetText(GroupedNumberText(currValue_));
}

}  // namespace Korvel::MVVM::Watcher
