// WidgetSubscription: a watcher's subscription to an event of its widget. The call is tied
// to the watcher (it never reaches a watcher that is gone) and the subscription is taken back
// from the widget, if it still lives, when it is reset or destroyed with its watcher.
// Main thread only.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "base/event.h"
#include "engine/owned_call.h"
#include "engine/ref.h"

namespace Korvel::MVVM {

class WidgetSubscription {
 public:
  WidgetSubscription() = default;
  ~WidgetSubscription() { Reset(); }
  WidgetSubscription(WidgetSubscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  WidgetSubscription& operator=(WidgetSubscription&& other) noexcept {
    if (this != &other) {
      Reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }

  // Subscribes `owner`'s `method` to the `event` member of `widget`; nothing without a widget.
  template <typename Widget, typename Base, typename Owner, typename... A>
    requires std::is_base_of_v<Base, Widget>
  static WidgetSubscription To(const Engine::Ref<Widget>& widget, Event<A...> Base::*event, Owner* owner,
                               void (Owner::*method)(A...)) {
    WidgetSubscription subscription;
    if (!widget) return subscription;
    Event<A...>& target = widget.Get()->*event;
    const auto id = target.Add(EventKey::Member(owner, method), Engine::OwnedCall(owner, method));
    subscription.remove_ = [widget, event, id] {
      if (widget) (widget.Get()->*event).Remove(id);
    };
    return subscription;
  }

  // Takes the subscription back.
  void Reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }
  bool Active() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

}  // namespace Korvel::MVVM
