// Polls a transport's events from the test thread, as the main thread would, and keeps them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "network/event.h"
#include "network/transport.h"

namespace Korvel::Network::Testing {

class EventLog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit EventLog(Transport& transport) : transport_(transport) {}

  // Takes pending events once; true when there were any.
  bool Poll() {
    auto events = transport_.GetEventList();
    if (!events) return false;
    EXPECT_FALSE(events->empty()) << "an event list is never handed over empty";
    for (auto& ev : *events) {
      EXPECT_NE(ev.type, Event::Type::kWriteCompleted) << "write completions stay in the worker";
      types.push_back(ev.type);
      if (ev.type == Event::Type::kReadCompleted) {
        received.insert(received.end(), ev.data.begin(), ev.data.end());
      }
      if (ev.type == Event::Type::kDisconnected) reasons.push_back(ev.reason);
      if (onEvent) onEvent(ev);
    }
    return true;
  }

  // Polls until `done` holds; false when `timeout` passed first.
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      if (!Poll()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // Polls for `duration`, to see that nothing more arrives.
  void Settle(std::chrono::milliseconds duration = std::chrono::milliseconds(60)) {
    WaitFor([] { return false; }, duration);
  }

  int Count(Event::Type type) const {
    int n = 0;
    for (auto t : types) n += t == type ? 1 : 0;
    return n;
  }

  std::vector<Event::Type> types;
  Bytes received;
  std::vector<std::string> reasons;  // of the kDisconnected events, in order
  std::function<void(const Event&)> onEvent;

 private:
  Transport& transport_;
};

}  // namespace Korvel::Network::Testing
