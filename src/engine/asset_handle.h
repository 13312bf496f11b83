// The handle of one asset request, typed by what the request delivers (a template, a list of
// templates, a sprite atlas, an instance, a scene). Copies share the request. It offers a
// completion event, the status, the result, the error of a failed request, and release.
//
// Completion is raised on the main thread from the loader's frame update, on a frame after
// the request was made; a request for an asset that is already loaded may instead complete
// within the request call when the caller allows it (AssetCompletion::AtOnceWhenLoaded).
// A subscription made after completion is still served exactly once: within the subscribing
// call for a request that completed at once, else on the next frame update.
//
// Later work never outlives its owner: a completion that belongs to a scene object, a
// component or a shared battle object is added with that owner (see engine/owned_call.h) and
// is dropped once the owner is gone. The unowned Add is for callers with no owner (free
// functions, tests) whose callback holds nothing that can die.
//
// A completion that throws stops only its own work. Served from the loader's frame update, its
// error is reported on the console ("Asset completion of '<key>' failed: ...") and the other
// completions of that frame still run. Served within the Add call that subscribed it (a request
// that completed at once), its error goes to the caller of that Add.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/owned_call.h"

namespace Engine {

enum class AsyncOperationStatus { None, Succeeded, Failed };

// How a request for an asset that is already loaded completes.
enum class AssetCompletion { NextFrame, AtOnceWhenLoaded };

// Why a request failed.
struct AssetError {
  std::string message;
};
inline std::string ToText(const AssetError& error) { return error.message; }

template <typename T>
class AssetHandle;

namespace detail {

// Requests whose late subscribers wait for the next frame update.
class CompletionQueue;

class HandleStateBase : public std::enable_shared_from_this<HandleStateBase> {
 public:
  virtual ~HandleStateBase() = default;
  // How a subscriber's exception is handled: passed on to the caller, or reported on the
  // console so that the other subscribers still run.
  enum class Errors { PassOn, Report };
  // Calls the subscribers not yet served, in subscription order.
  virtual void ServeSubscribers(Errors errors) = 0;
  // Drops the result; the loader's release hook runs once.
  void Release();

  std::string key;
  AsyncOperationStatus status = AsyncOperationStatus::None;
  AssetError error;
  bool done = false;
  bool released = false;
  bool completedAtOnce = false;
  std::weak_ptr<CompletionQueue> queue;
  std::function<void()> onRelease;

 protected:
  virtual void ClearResult() = 0;
  // Serves late subscribers now or on the next frame, as the request completed.
  void ServeLate();
  // Reports the exception being handled as a failed completion of this request.
  void ReportSubscriberError() const;
};

class CompletionQueue {
 public:
  void Schedule(std::shared_ptr<HandleStateBase> state);
  // Serves every scheduled request; those scheduled meanwhile wait for the next call.
  void Serve();
  bool Empty() const { return scheduled_.empty(); }

 private:
  std::vector<std::shared_ptr<HandleStateBase>> scheduled_;
};

template <typename T>
class HandleState : public HandleStateBase {
 public:
  using Callback = std::function<void(const AssetHandle<T>&)>;
  struct Subscription {
    std::uint64_t id;
    Callback callback;
  };

  std::uint64_t Subscribe(Callback callback) {
    const std::uint64_t id = ++lastId_;
    subscribers_.push_back({id, std::move(callback)});
    if (done) ServeLate();
    return id;
  }
  // Whether a subscriber added now would be served within the subscribing call with none
  // before it: the request completed at once and every earlier subscriber has been served.
  bool ServesAtOnce() const { return done && completedAtOnce && subscribers_.empty(); }
  // The id a subscription served at once takes, as Subscribe would have given it.
  std::uint64_t TakeId() { return ++lastId_; }
  void Unsubscribe(std::uint64_t id) {
    std::erase_if(subscribers_, [id](const Subscription& item) { return item.id == id; });
  }
  void ServeSubscribers(Errors errors) override {
    auto self = std::static_pointer_cast<HandleState<T>>(shared_from_this());
    // Callbacks may subscribe again; those are served by their own Subscribe call.
    while (!subscribers_.empty()) {
      Subscription next = std::move(subscribers_.front());
      subscribers_.erase(subscribers_.begin());
      if (!next.callback) continue;
      if (errors == Errors::PassOn) {
        next.callback(AssetHandle<T>(self));
        continue;
      }
      try {
        next.callback(AssetHandle<T>(self));
      } catch (...) {
        ReportSubscriberError();
      }
    }
  }

  T result{};

 protected:
  void ClearResult() override { result = T{}; }

 private:
  std::vector<Subscription> subscribers_;
  std::uint64_t lastId_ = 0;
};

}  // namespace detail

// The completion event of a handle: Add returns an id that Remove takes.
template <typename T>
class AssetCompletedEvent {
 public:
  using Callback = typename detail::HandleState<T>::Callback;
  explicit AssetCompletedEvent(std::shared_ptr<detail::HandleState<T>> state)
      : state_(std::move(state)) {}
  // An unowned completion: only for callers with no owner that could go away.
  std::uint64_t Add(Callback callback) {
    return state_ ? state_->Subscribe(std::move(callback)) : 0;
  }
  // A completion owned by `owner` (T* or Ref<T> of an engine object, std::shared_ptr<T> or
  // std::weak_ptr<T> of a plain one): `function` is a member of the owner taking the handle, or
  // a callable taking (Owner&, const AssetHandle<T>&). It runs only if the owner is alive.
  template <CallOwner O, typename F>
  std::uint64_t Add(O&& owner, F&& function) {
    using Call = OwnedCall<HeldOwner<O>, std::decay_t<F>>;
    static_assert(std::invocable<const std::decay_t<F>&, typename Call::Owner&, const AssetHandle<T>&>,
                  "an owned completion takes the owner (Owner&) and the handle, or is a member "
                  "function of the owner taking the handle");
    Call call(std::forward<O>(owner), std::forward<F>(function));
    // A request that completed at once serves its subscriber now, in this call, and passes
    // the subscriber's error on: call it directly, without storing it first.
    if (state_ && state_->ServesAtOnce()) {
      const std::uint64_t id = state_->TakeId();
      call(AssetHandle<T>(state_));
      return id;
    }
    return Add(Callback(std::move(call)));
  }
  void Remove(std::uint64_t id) {
    if (state_) state_->Unsubscribe(id);
  }

 private:
  std::shared_ptr<detail::HandleState<T>> state_;
};

template <typename T>
class AssetHandle {
 public:
  AssetHandle() = default;
  explicit AssetHandle(std::shared_ptr<detail::HandleState<T>> state) : state_(std::move(state)) {}

  // False for a default handle and after Release.
  bool IsValid() const { return state_ && !state_->released; }
  bool IsDone() const { return state_ && state_->done; }
  AsyncOperationStatus Status() const {
    return state_ ? state_->status : AsyncOperationStatus::None;
  }
  // The delivered value; empty until the request succeeded and after release.
  const T& Result() const {
    static const T empty{};
    return state_ ? state_->result : empty;
  }
  // The failure of a failed request.
  const AssetError& OperationException() const {
    static const AssetError none{};
    return state_ ? state_->error : none;
  }
  const std::string& Key() const {
    static const std::string none;
    return state_ ? state_->key : none;
  }
  AssetCompletedEvent<T> Completed() const { return AssetCompletedEvent<T>(state_); }

  // Gives the request's asset back to the loader; later calls do nothing. A request released
  // before it completes never raises its completion.
  void Release() {
    if (state_) state_->Release();
  }

  bool operator==(const AssetHandle& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<detail::HandleState<T>> state_;
};

}  // namespace Engine
