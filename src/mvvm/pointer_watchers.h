// The watchers of the pointer's events on their own scene object (the UI event system sends
// them, or scripts feed them through the handlers): each calls its Callback when its event
// arrives; a long press calls back while held, a multi-click on the ClickCount-th quick click.
// Main thread only.
#pragma once

#include "engine/pointer_event.h"
#include "engine/routine.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"

namespace Korvel::MVVM::Watcher {

// Callback() when the pointer is pressed on the object.
class PointerDownWatcher : public ViewWatcher,
                           public INotifyUserAction<ActionCallback>,
                           public Engine::PointerDownHandler {
 public:
  void OnPointerDown(Engine::PointerEvent&) override { NotifyUserAction(); }
};

// Callback() when the pointer that pressed the object is released.
class PointerUpWatcher : public ViewWatcher, public INotifyUserAction<ActionCallback>, public Engine::PointerUpHandler {
 public:
  void OnPointerUp(Engine::PointerEvent&) override { NotifyUserAction(); }
};

// Callback() when the pointer enters the object.
class PointerEnterWatcher : public ViewWatcher,
                            public INotifyUserAction<ActionCallback>,
                            public Engine::PointerEnterHandler {
 public:
  void OnPointerEnter(Engine::PointerEvent&) override { NotifyUserAction(); }
};

// Callback(position) with the pointer's screen position in pixels when it leaves the object.
class PointerExitWatcher : public ViewWatcher,
                           public INotifyUserAction<Vector2Callback>,
                           public Engine::PointerExitHandler {
 public:
  void OnPointerExit(Engine::PointerEvent& event) override { NotifyUserAction(event.position); }
};

// Callback() when a drag starts on the object.
class BeginDragWatcher : public ViewWatcher, public INotifyUserAction<ActionCallback>, public Engine::BeginDragHandler {
 public:
  void OnBeginDrag(Engine::PointerEvent&) override { NotifyUserAction(); }
};

// Callback() on each movement of a drag of the object.
class DragWatcher : public ViewWatcher, public INotifyUserAction<ActionCallback>, public Engine::DragHandler {
 public:
  void OnDrag(Engine::PointerEvent&) override { NotifyUserAction(); }
};

// Callback() when a drag of the object ends.
class EndDragWatcher : public ViewWatcher, public INotifyUserAction<ActionCallback>, public Engine::EndDragHandler {
 public:
  void OnEndDrag(Engine::PointerEvent&) override { NotifyUserAction(); }
};

// Callback() once the pointer has been held on the object for HoldTime seconds, then every
// Interval seconds while it stays pressed (real time, whatever the time scale); releasing
// it or leaving the object stops the calls.
class LongTouchWatcher : public ViewWatcher,
                         public INotifyUserAction<ActionCallback>,
                         public Engine::PointerDownHandler,
                         public Engine::PointerUpHandler,
                         public Engine::PointerExitHandler {
 public:
  float HoldTime = 0.5f;
  float Interval = 0.3f;

  void OnPointerDown(Engine::PointerEvent& event) override;
  void OnPointerUp(Engine::PointerEvent& event) override;
  void OnPointerExit(Engine::PointerEvent& event) override;

 private:
  Engine::Routine Hold();
  Engine::RoutineHandle holding_;
};

// Callback() on the ClickCount-th click of a series, where each click follows the one before
// by less than HoldTime seconds (by the events' click times). The series goes on after it
// fires, so with ClickCount 2 three quick clicks fire once.
class MultiClickWatcher : public ViewWatcher,
                          public INotifyUserAction<ActionCallback>,
                          public Engine::PointerClickHandler {
 public:
  float HoldTime = 0.5f;
  int ClickCount = 0;

  void OnPointerClick(Engine::PointerEvent& event) override;

 private:
  float clickTime_ = 0;
  int clickCount_ = 0;
};

}  // namespace Korvel::MVVM::Watcher
