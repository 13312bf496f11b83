// The one-line watchers of the catalogue: each drives one widget (its Target) and forwards the
// widget's change or click event, heard from the moment the watcher wakes, to its
// OnViewChanged or Callback function. OnWidgetEvent is that event's handler. Main thread only.
#pragma once

#include "engine/button.h"
#include "engine/toggle.h"
#include "mvvm/component_watcher.h"
#include "mvvm/notify.h"

namespace Korvel::MVVM::Watcher {

// bool: activates or deactivates the watcher's own scene object.
class GameObjectActiveWatcher : public ViewWatcher, public INotifyModelChanged<bool> {
 public:
  void OnValueChanged(bool value) override;
};

// Callback() on each click of the button.
class ButtonClickWatcher : public ListeningWatcher<Engine::Button, &Engine::Button::onClick, ButtonClickWatcher>,
                           public INotifyUserAction<ActionCallback> {
 public:
  void OnWidgetEvent() { NotifyUserAction(); }
};

// bool: sets the toggle on or off; OnViewChanged(isOn) on each change of the toggle.
class ToggleValueWatcher
    : public ListeningWatcher<Engine::Toggle, &Engine::Toggle::onValueChanged, ToggleValueWatcher>,
      public INotifyModelChanged<bool>,
      public INotifyViewChanged<bool> {
 public:
  void OnValueChanged(bool value) override;
  void OnWidgetEvent(bool isOn) { NotifyViewChanged(isOn); }
};

// Callback(isOn) on each change of the toggle.
class ToggleActionWatcher
    : public ListeningWatcher<Engine::Toggle, &Engine::Toggle::onValueChanged, ToggleActionWatcher>,
      public INotifyUserAction<BoolCallback> {
 public:
  void OnWidgetEvent(bool isOn) { NotifyUserAction(isOn); }
};

}  // namespace Korvel::MVVM::Watcher
