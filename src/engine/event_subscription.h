// EventSubscription: an engine object's subscription to an event member of another engine
// object (a watcher's to its widget's click, a tutorial overlay's to its target's). The call
// is tied to the subscriber (it never reaches one that is gone), and the subscription is
// taken back from the event's object, if that still lives, when it is reset or destroyed
// with its subscriber. Main thread only.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "base/event.h"
#include "engine/owned_call.h"
#include "engine/ref.h"

namespace Engine {

class EventSubscription {
 public:
  EventSubscription() = default;
  ~EventSubscription() { Reset(); }
  EventSubscription(EventSubscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  EventSubscription& operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
      Reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }

  // Subscribes `owner`'s `method` to the `event` member of `source`; an inactive
  // subscription without a source.
  template <typename Source, typename Base, typename Owner, typename... A>
    requires std::is_base_of_v<Base, Source>
  static EventSubscription To(const Ref<Source>& source, Korvel::Event<A...> Base::*event, Owner* owner,
                              void (Owner::*method)(A...)) {
    EventSubscription subscription;
    if (!source) return subscription;
    Korvel::Event<A...>& target = source.Get()->*event;
    const auto id = target.Add(Korvel::EventKey::Member(owner, method), OwnedCall(owner, method));
    subscription.remove_ = [source, event, id] {
      if (source) (source.Get()->*event).Remove(id);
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

}  // namespace Engine
