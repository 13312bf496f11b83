// The watcher interfaces: which kinds of notification a watcher offers. Each comes in two
// forms. The plain one (INotifyModelChanged<>, INotifyViewChanged<>, INotifyUserAction<>) is
// an empty marker that tells whether a watcher offers that kind without naming its value
// type; the typed one carries the member:
//   INotifyModelChanged<T>  OnValueChanged(value): show a value of type T (model to view)
//   INotifyViewChanged<T>   OnViewChanged: a function of one T, called when the user changes
//                           the value (view to model)
//   INotifyUserAction<F>    Callback: a function of type F, called on the user's action
// Both function members hold one function at a time: setting replaces the previous one, an
// empty function removes it, and a watcher whose function is empty does nothing on that
// event. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/color.h"
#include "engine/vector.h"

namespace Korvel::MVVM {

// The list value of the watchers that take a script table: its array part, each element
// taken as text. ListValue is that value or none (a missing table).
using StringList = std::vector<std::string>;
using ListValue = std::optional<StringList>;

template <typename T = void>
class INotifyModelChanged;
template <>
class INotifyModelChanged<void> {
 public:
  virtual ~INotifyModelChanged() = default;
};
template <typename T>
class INotifyModelChanged : public virtual INotifyModelChanged<void> {
 public:
  virtual void OnValueChanged(T value) = 0;
};

template <typename T = void>
class INotifyViewChanged;
template <>
class INotifyViewChanged<void> {
 public:
  virtual ~INotifyViewChanged() = default;
};
template <typename T>
class INotifyViewChanged : public virtual INotifyViewChanged<void> {
 public:
  std::function<void(T)> OnViewChanged;

 protected:
  // Calls OnViewChanged when it is set. The call runs on a copy, so a function that
  // replaces itself or destroys the watcher finishes safely.
  void NotifyViewChanged(T value) const {
    if (!OnViewChanged) return;
    const auto function = OnViewChanged;
    function(std::move(value));
  }
};

template <typename F = void>
class INotifyUserAction;
template <>
class INotifyUserAction<void> {
 public:
  virtual ~INotifyUserAction() = default;
};
template <typename R, typename... A>
class INotifyUserAction<std::function<R(A...)>> : public virtual INotifyUserAction<void> {
 public:
  std::function<R(A...)> Callback;

 protected:
  // Calls Callback when it is set, on a copy (as NotifyViewChanged).
  void NotifyUserAction(A... args) const {
    if (!Callback) return;
    const auto function = Callback;
    function(std::forward<A>(args)...);
  }
};

// The function types of Callback.
using ActionCallback = std::function<void()>;
using IntCallback = std::function<void(int)>;
using FloatCallback = std::function<void(float)>;
using BoolCallback = std::function<void(bool)>;
using Vector2Callback = std::function<void(Engine::Vector2)>;

}  // namespace Korvel::MVVM
