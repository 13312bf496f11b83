/*
 * Times presses and clicks: a press starts the Hold routine, which release or exit stops, while
 * clicks are counted by the gap between them.
 */
#include "mvvm/pointer_watchers.h"

#include <algorithm>

namespace Korvel::MVVM::Watcher {

void LongTouchWatcher::OnPointerDown(Engine::PointerEvent&) {
  StopRoutine(holding_);
  holding_ = StartRoutine(Hold());
}

void LongTouchWatcher::OnPointerUp(Engine::PointerEvent&) { StopRoutine(holding_); }

void LongTouchWatcher::OnPointerExit(Engine::PointerEvent&) { StopRoutine(holding_); }

Engine::Routine LongTouchWatcher::Hold() {
  co_await Engine::WaitRealSeconds{HoldTime};
  NotifyUserAction();
  while (true) {
    co_await Engine::WaitRealSeconds{Interval};
    NotifyUserAction();
  }
}

void MultiClickWatcher::OnPointerClick(Engine::PointerEvent& event) {
  const float time = event.clickTime;
  // With HoldTime 0.5, clicks at 10.0, 10.3 and 10.9 seconds count 1, 2, 1, since the last gap is
  // too long.
  clickCount_ = time - clickTime_ < HoldTime ? clickCount_ + 1 : 1;
  clickTime_ = time;
  if (clickCount_ == ClickCount) NotifyUserAction();
}

}  // namespace Korvel::MVVM::Watcher
