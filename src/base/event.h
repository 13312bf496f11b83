// A multi-cast event: an ordered list of subscriptions raised in the order they were added.
// Each subscription carries a key that says which subscriber it is, so that `Remove` can
// take back "the last subscription of an equal callback": a plain function is its own key,
// a member function is keyed by (object, method), and any other subscriber (a lambda, a
// script function) chooses its own opaque key. Anonymous subscriptions are removed by the id
// that `Add` returns.
//
// Raising walks a snapshot, so subscriptions added or removed by a callback take effect on
// the next raise. An exception from a callback skips the callbacks after it and reaches the
// caller of `Invoke`. Adding and removing are safe from any thread; raising is meant for one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace Korvel {

// Identity of a subscriber. Two keys are equal when they name the same subscriber.
class EventKey {
 public:
  EventKey() = default;
  // A key chosen by the subscriber: an object's address, a script function's identity.
  explicit EventKey(const void* identity, std::uintptr_t detail = 0) : identity_(identity) {
    std::memcpy(detail_.data(), &detail, sizeof(detail));
  }

  template <typename R, typename... A>
  static EventKey Function(R (*function)(A...)) {
    EventKey key;
    key.kind_ = 1;
    static_assert(sizeof(function) <= sizeof(key.detail_));
    std::memcpy(key.detail_.data(), &function, sizeof(function));
    return key;
  }

  template <typename C, typename M>
    requires std::is_member_function_pointer_v<M>
  static EventKey Member(const C* object, M method) {
    EventKey key;
    key.kind_ = 2;
    key.identity_ = object;
    static_assert(sizeof(method) <= sizeof(key.detail_), "member function pointer too large");
    std::memcpy(key.detail_.data(), &method, sizeof(method));
    return key;
  }

  bool operator==(const EventKey&) const = default;

 private:
  template <typename...> friend class Event;
  std::uint8_t kind_ = 0;  // 0 chosen key, 1 plain function, 2 member, 3 anonymous
  const void* identity_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> detail_{};
};

template <typename... Args>
class Event {
 public:
  using Function = std::function<void(Args...)>;
  // Identifies one subscription; never reused within an event.
  using SubscriptionId = std::uint64_t;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // Subscribes a callback under a key of the subscriber's choosing.
  SubscriptionId Add(const EventKey& key, Function callback) {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    const SubscriptionId id = ++lastId_;
    next->push_back(Subscription{key, id, std::move(callback)});
    list_ = std::move(next);
    return id;
  }
  // Subscribes an anonymous callback; only its id can remove it.
  SubscriptionId Add(Function callback) {
    EventKey key;
    key.kind_ = 3;
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    const SubscriptionId id = ++lastId_;
    std::memcpy(key.detail_.data(), &id, sizeof(id));
    next->push_back(Subscription{key, id, std::move(callback)});
    list_ = std::move(next);
    return id;
  }
  // Subscribes a plain function, keyed by itself.
  template <typename F>
    requires std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>
  SubscriptionId Add(F function) {
    return Add(EventKey::Function(function), Function(function));
  }
  // Subscribes a member function of a live object, keyed by (object, method).
  template <typename C, typename R, typename... P>
  SubscriptionId Add(C* object, R (C::*method)(P...)) {
    return Add(EventKey::Member(object, method),
               [object, method](Args... args) { (object->*method)(args...); });
  }

  // Removes the last subscription with an equal key; returns false when there is none.
  bool Remove(const EventKey& key) {
    return RemoveLast([&](const Subscription& s) { return s.key == key; });
  }
  bool Remove(SubscriptionId id) {
    return RemoveLast([&](const Subscription& s) { return s.id == id; });
  }
  template <typename F>
    requires std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>
  bool Remove(F function) {
    return Remove(EventKey::Function(function));
  }
  template <typename C, typename R, typename... P>
  bool Remove(C* object, R (C::*method)(P...)) {
    return Remove(EventKey::Member(object, method));
  }

  bool Contains(const EventKey& key) const {
    auto list = Snapshot();
    for (const auto& s : *list) {
      if (s.key == key) return true;
    }
    return false;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    list_ = std::make_shared<List>();
  }
  std::size_t Count() const { return Snapshot()->size(); }
  bool Empty() const { return Count() == 0; }

  // Calls every subscriber in subscription order with the same arguments.
  void Invoke(Args... args) const {
    auto list = Snapshot();
    for (const auto& s : *list) s.callback(args...);
  }
  void operator()(Args... args) const { Invoke(args...); }

 private:
  struct Subscription {
    EventKey key;
    SubscriptionId id;
    Function callback;
  };
  using List = std::vector<Subscription>;

  std::shared_ptr<const List> Snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }

  template <typename Match>
  bool RemoveLast(Match match) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = list_->size(); i-- > 0;) {
      if (match((*list_)[i])) {
        auto next = std::make_shared<List>(*list_);
        next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
        list_ = std::move(next);
        return true;
      }
    }
    return false;
  }

  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<List>();
  SubscriptionId lastId_ = 0;
};

}  // namespace Korvel
