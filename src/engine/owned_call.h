// OwnedCall: later work tied to its owner. A callback that runs after the call that registered
// it (an asset completion, a delayed call, a tween's or a routine's callback, a slot that a
// battle object fills with its own method) holds its owner weakly and runs only while the owner
// lives; once the owner is gone, calling it does nothing.
//
// Owners are engine objects held by Ref<T> (a T* is turned into a Ref at once), or plain
// shared objects held by std::weak_ptr<T> (a std::shared_ptr<T> is made weak at once). The
// callable receives the live owner first: a member function of the owner, or any callable
// taking `Owner&` then the call's own arguments, so it never needs to capture `this`.
//
//   handle.Completed().Add(this, &MapController::OnLoadWater);
//   CritNum = Engine::OwnedCall(weak_from_this(), &BattleController::ShowUICrit);
//
// The rule everywhere: later work never outlives its owner. No callback that can run later
// captures a raw `this` or captures by reference. Main thread only, like the owners.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/object.h"
#include "engine/ref.h"

namespace Engine {

namespace detail {

// How an owner is held: Ref<T> for engine objects, std::weak_ptr<T> for shared plain objects.
template <typename Held>
struct OwnerHold {
  static constexpr bool valid = false;
};
template <typename T>
struct OwnerHold<Ref<T>> {
  static constexpr bool valid = true;
  using Owner = T;
  static T* Lock(const Ref<T>& owner) { return owner.Get(); }
};
template <typename T>
struct OwnerHold<std::weak_ptr<T>> {
  static constexpr bool valid = true;
  using Owner = T;
  // Shared for the length of the call, so the owner cannot go away while its call runs.
  static std::shared_ptr<T> Lock(const std::weak_ptr<T>& owner) { return owner.lock(); }
};

// The held form of an owner given as T*, Ref<T>, std::shared_ptr<T> or std::weak_ptr<T>.
template <typename O>
struct OwnerForm {
  using Held = void;
};
template <typename T>
struct OwnerForm<T*> {
  using Held = std::conditional_t<std::derived_from<T, Object>, Ref<T>, T*>;
};
template <typename T>
struct OwnerForm<Ref<T>> {
  using Held = Ref<T>;
};
template <typename T>
struct OwnerForm<std::shared_ptr<T>> {
  using Held = std::weak_ptr<T>;
};
template <typename T>
struct OwnerForm<std::weak_ptr<T>> {
  using Held = std::weak_ptr<T>;
};

}  // namespace detail

// Something that can own later work: T* or Ref<T> of an engine object, or a shared or weak
// pointer of a plain object.
template <typename O>
concept CallOwner = detail::OwnerHold<typename detail::OwnerForm<std::remove_cvref_t<O>>::Held>::valid;

// The held form of owner type O (Ref<T> or std::weak_ptr<T>).
template <typename O>
using HeldOwner = typename detail::OwnerForm<std::remove_cvref_t<O>>::Held;

template <typename Held, typename Function>
class OwnedCall {
  static_assert(detail::OwnerHold<Held>::valid,
                "later work is owned by an engine object (T* or Ref<T>) or by a shared object "
                "(std::shared_ptr<T> or std::weak_ptr<T>, e.g. weak_from_this()); a raw pointer "
                "to a plain object would dangle once it is gone");

 public:
  using Owner = typename detail::OwnerHold<Held>::Owner;

  template <typename O, typename F>
    requires std::constructible_from<Held, O&&> && std::constructible_from<Function, F&&>
  OwnedCall(O&& owner, F&& function)
      : owner_(std::forward<O>(owner)), function_(std::forward<F>(function)) {}

  // Whether the owner still lives, so a call would run.
  bool OwnerAlive() const { return static_cast<bool>(detail::OwnerHold<Held>::Lock(owner_)); }
  const Held& owner() const { return owner_; }

  // Calls the function with the live owner and `args`; does nothing once the owner is gone.
  template <typename... Args>
  void operator()(Args&&... args) const {
    static_assert(std::invocable<const Function&, Owner&, Args...>,
                  "an owned call's function takes the owner (Owner&) first, then the call's "
                  "arguments; or it is a member function of the owner taking those arguments");
    if (auto alive = detail::OwnerHold<Held>::Lock(owner_)) {
      std::invoke(function_, *alive, std::forward<Args>(args)...);
    }
  }

 private:
  Held owner_;
  Function function_;
};

template <typename O, typename F>
OwnedCall(O&&, F&&) -> OwnedCall<HeldOwner<O>, std::decay_t<F>>;

}  // namespace Engine
