// Routines: resumable work written as C++20 coroutines returning `Routine`, started on a
// component (Component::StartRoutine) and advanced by the frame loop. A routine runs at
// once up to its first wait, then resumes in the frame phase its wait names:
//
//   co_await NextFrame{};                      after the next frame's updates
//   co_await EndOfFrame{};                     at the end of this frame (after after-frame hooks)
//   co_await WaitSeconds{2};                   once 2 s of scaled time have passed
//   co_await WaitRealSeconds{2};               once 2 s of real (unscaled) time have passed
//   co_await WaitUntil{[&] { return ready; }}; on the first frame the condition holds
//   co_await WaitWhile{[&] { return busy; }};  on the first frame the condition fails
//   co_await request;                          once request.IsDone() (any type with IsDone())
//   co_await OtherRoutine();                   runs a nested routine to its end, in place
//   co_await handle;                           once another started routine has ended
//
// A lambda with captures that is a temporary of a co_await expression is destroyed twice by
// GCC 12 (its captures with it): name it first, as a local, and pass the local —
//
//   const auto done = [request] { return request->IsDone(); };
//   co_await WaitUntil{done};                  not co_await WaitUntil{[request] { ... }};
//   co_await Update(report);                   not co_await Update([state](bool) { ... });
//
// Every wait but EndOfFrame resumes in a later frame, never the one it began in. A routine
// stops when it returns, when it is stopped, when its component is destroyed, or when its
// scene object is deactivated. An exception escaping a routine ends it (status Failed) and
// is reported on the console. Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Engine {

class Component;

enum class RoutineStatus {
  Waiting,  // suspended on a wait
  Running,  // executing right now
  Done,     // returned
  Stopped,  // stopped from outside, or never started
  Failed,   // ended by an exception
};

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds = 0;
};
struct WaitRealSeconds {
  float seconds = 0;
};
struct WaitUntil {
  std::function<bool()> condition;
};
struct WaitWhile {
  std::function<bool()> condition;
};

// Anything with IsDone() can be awaited: asset requests, scene loads, web requests.
template <typename T>
concept Request = requires(const T& request) {
  { request.IsDone() } -> std::convertible_to<bool>;
};

namespace detail {

struct RoutineWait {
  enum class Kind { None, NextFrame, EndOfFrame, ScaledSeconds, RealSeconds, Condition };
  Kind kind = Kind::None;
  std::int64_t frame = 0;        // frame in which the wait began
  bool beganAtEndOfFrame = false;
  double until = 0;              // clock value for the two seconds waits
  std::function<bool()> condition;
};

struct RoutineState;
RoutineWait MakeWait(RoutineWait::Kind kind, double seconds = 0,
                     std::function<bool()> condition = {});
std::function<bool()> RoutineEnded(std::shared_ptr<RoutineState> state);

}  // namespace detail

class RoutineHandle;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    detail::RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle routine) noexcept { routine.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
  };

  struct NestedAwaiter;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle done) noexcept {
      if (auto parent = done.promise().parent) return parent;
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::RoutineWait wait;
    Handle parent;  // the routine awaiting this one, when nested
    Handle child;   // the nested routine this one awaits
    std::exception_ptr exception;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { exception = std::current_exception(); }

    WaitAwaiter await_transform(NextFrame) {
      return {detail::MakeWait(detail::RoutineWait::Kind::NextFrame)};
    }
    WaitAwaiter await_transform(EndOfFrame) {
      return {detail::MakeWait(detail::RoutineWait::Kind::EndOfFrame)};
    }
    WaitAwaiter await_transform(WaitSeconds w) {
      return {detail::MakeWait(detail::RoutineWait::Kind::ScaledSeconds, w.seconds)};
    }
    WaitAwaiter await_transform(WaitRealSeconds w) {
      return {detail::MakeWait(detail::RoutineWait::Kind::RealSeconds, w.seconds)};
    }
    WaitAwaiter await_transform(WaitUntil w) {
      return {detail::MakeWait(detail::RoutineWait::Kind::Condition, 0, std::move(w.condition))};
    }
    WaitAwaiter await_transform(WaitWhile w) {
      return {detail::MakeWait(detail::RoutineWait::Kind::Condition, 0,
                               [c = std::move(w.condition)] { return !c(); })};
    }
    WaitAwaiter await_transform(const RoutineHandle& other);
    template <typename R>
      requires Request<std::remove_cvref_t<R>>
    WaitAwaiter await_transform(R&& request) {
      const auto* target = &request;
      return {detail::MakeWait(detail::RoutineWait::Kind::Condition, 0,
                               [target] { return static_cast<bool>(target->IsDone()); })};
    }
    template <typename P>
      requires requires(const P& p) { { p->IsDone() } -> std::convertible_to<bool>; }
    WaitAwaiter await_transform(const P& pointer) {
      return {detail::MakeWait(detail::RoutineWait::Kind::Condition, 0,
                               [pointer] { return !pointer || static_cast<bool>(pointer->IsDone()); })};
    }
    NestedAwaiter await_transform(Routine&& nested);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~Routine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  friend struct detail::RoutineState;
  explicit Routine(Handle handle) : handle_(handle) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }

  Handle handle_;
};

// Runs a nested routine in place: the awaiting routine resumes when it ends, and an
// exception escaping it continues in the awaiting one.
struct Routine::NestedAwaiter {
  Routine child;
  Handle parent;
  bool await_ready() const noexcept { return !child.handle_ || child.handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle waiting) noexcept {
    parent = waiting;
    child.handle_.promise().parent = waiting;
    waiting.promise().child = child.handle_;
    return child.handle_;
  }
  void await_resume() {
    if (parent) parent.promise().child = nullptr;
    if (child.handle_ && child.handle_.promise().exception) {
      std::rethrow_exception(child.handle_.promise().exception);
    }
  }
};

inline Routine::NestedAwaiter Routine::promise_type::await_transform(Routine&& nested) {
  return {std::move(nested), nullptr};
}

// A started routine, as Component::StartRoutine hands it back. Empty when the start failed.
class RoutineHandle {
 public:
  RoutineHandle() = default;

  // Stopped for an empty handle.
  RoutineStatus Status() const;
  // Waiting or Running.
  bool IsRunning() const;
  // Stops the routine; nothing happens when it has already ended.
  void Stop();
  explicit operator bool() const { return state_ != nullptr; }
  bool operator==(const RoutineHandle&) const = default;

 private:
  friend class Component;
  friend struct Routine::promise_type;
  friend struct detail::RoutineState;
  explicit RoutineHandle(std::shared_ptr<detail::RoutineState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::RoutineState> state_;
};

inline Routine::WaitAwaiter Routine::promise_type::await_transform(const RoutineHandle& other) {
  return {detail::MakeWait(detail::RoutineWait::Kind::Condition, 0,
                           detail::RoutineEnded(other.state_))};
}

}  // namespace Engine
