/*
 * Runs a request's release once and routes its late subscribers, either serving them immediately
 * or parking the request until the queue's next Serve.
 */
#include "engine/asset_handle.h"

#include "engine/world.h"

namespace Engine::detail {

void HandleStateBase::Release() {
  if (released) return;
  // Set before the hook runs, so a nested Release returns at once.
  released = true;
  ClearResult();
  if (auto hook = std::exchange(onRelease, nullptr)) hook();
}

void HandleStateBase::ServeLate() {
  // Served within the subscribing call: its caller gets the subscriber's error.
  if (completedAtOnce) {
    ServeSubscribers(Errors::PassOn);
  } else if (auto pending = queue.lock()) {
    pending->Schedule(shared_from_this());
  } else {
    ServeSubscribers(Errors::PassOn);
  }
}

void HandleStateBase::ReportSubscriberError() const {
  Lifecycle::ReportException("Asset completion", key);
}

void CompletionQueue::Schedule(std::shared_ptr<HandleStateBase> state) {
  for (const auto& item : scheduled_) {
    // One serving drains all of a request's subscribers, so one entry suffices.
    if (item == state) return;
  }
  scheduled_.push_back(std::move(state));
}

void CompletionQueue::Serve() {
  // Emptied first, so callbacks can schedule without invalidating the loop.
  auto batch = std::exchange(scheduled_, {});
  for (const auto& state : batch) state->ServeSubscribers(HandleStateBase::Errors::Report);
}

}  // namespace Engine::detail
