// The two generic bases of the watchers that drive a widget component: ComponentWatcher<T>
// holds the widget (Target, authored with the view) and has no behaviour of its own;
// ComponentEnableWatcher<T> shows a bool as Target's enabled state. Main thread only.
#pragma once

#include "engine/ref.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"

namespace Korvel::MVVM::Watcher {

template <typename T>
class ComponentWatcher : public ViewWatcher {
 public:
  Engine::Ref<T> Target;
};

template <typename T>
class ComponentEnableWatcher : public ViewWatcher, public INotifyModelChanged<bool> {
 public:
  Engine::Ref<T> Target;

  // Enables or disables Target (the scene object's active state stays); nothing without one.
  void OnValueChanged(bool value) override {
    if (Target) Target->SetEnabled(value);
  }
};

}  // namespace Korvel::MVVM::Watcher
