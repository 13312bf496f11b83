// AsyncOperation: a request that completes on a later frame (a scene load, an asset request,
// a web request). Routines await it with `co_await operation`; others subscribe to
// `completed`, which is raised once, when Complete is called. Main thread only.
#pragma once

#include <algorithm>

#include "base/event.h"

namespace Engine {

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;

  bool IsDone() const { return done_; }
  // In [0, 1]; 1 once done.
  float Progress() const { return done_ ? 1.0f : progress_; }
  void SetProgress(float progress) { progress_ = std::clamp(progress, 0.0f, 1.0f); }

  // Marks the operation done and raises `completed`; later calls do nothing.
  void Complete() {
    if (done_) return;
    done_ = true;
    completed.Invoke(*this);
  }

  Korvel::Event<AsyncOperation&> completed;

 private:
  bool done_ = false;
  float progress_ = 0;
};

}  // namespace Engine
