// The two generic bases of the watchers that drive a widget component: ComponentWatcher<T>
// holds the widget (Target, authored with the view) and has no behaviour of its own;
// ComponentEnableWatcher<T> shows a bool as Target's enabled state. ListeningWatcher is the
// ComponentWatcher of the watchers that report one event of their widget. Main thread only.
#pragma once

#include <utility>

#include "engine/ref.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"
#include "engine/event_subscription.h"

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

// A ComponentWatcher<T> that, once awake, hears Target's `event` (a member of T or of a
// base) with Self::OnWidgetEvent, until it is destroyed. SetTarget moves the subscription to
// the new widget, so a watcher made by a script hears the widget it is given.
template <typename T, auto event, typename Self>
class ListeningWatcher : public ComponentWatcher<T> {
 public:
  const Engine::Ref<T>& GetTarget() const { return this->Target; }
  void SetTarget(Engine::Ref<T> target) {
    this->Target = std::move(target);
    if (awake_) Listen();
  }

 protected:
  void Awake() override {
    awake_ = true;
    Listen();
  }
  void OnDestroy() override { subscription_.Reset(); }

 private:
  void Listen() {
    subscription_ = Engine::EventSubscription::To(this->Target, event, static_cast<Self*>(this), &Self::OnWidgetEvent);
  }

  Engine::EventSubscription subscription_;
  bool awake_ = false;
};

}  // namespace Korvel::MVVM::Watcher
