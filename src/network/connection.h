// Base of the transport's connections: the connection operations and the event list that
// socket completions fill and the transport's worker drains. The event list is thread-safe;
// the operations are called from the worker thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "network/bytes.h"
#include "network/event.h"

namespace Korvel::Network {

class Connection {
 public:
  virtual ~Connection() = default;

  virtual bool Connected() const = 0;
  // `address` is an IPv4 or IPv6 literal.
  virtual void Connect(const std::string& address, int port) = 0;
  virtual void Disconnect() = 0;
  // True when a write of all of `buff` was started.
  virtual bool Send(Bytes buff) = 0;
  // Closes the connection for good; its events are no longer read. Idempotent.
  virtual void Dispose() {}

  // Each appends one event under the list's lock; callable from any thread.
  void AddEvent(Event ev);
  // `reason` goes with a kDisconnected (why the attempt failed or the connection ended).
  void ConnectCompleted(bool connected, std::string reason = {});
  void ReuseFailed();
  void ReadCompleted(std::span<const std::uint8_t> buff, std::size_t offset, std::size_t count);
  void WriteCompleted();

  // The pending events in order, handing over the list; nothing when none is pending.
  std::optional<std::vector<Event>> GetEventList();

  // Called after each appended event, outside the list's lock, on the appending thread; lets
  // the consumer wake up at once instead of at its next poll. Set before the first Connect.
  void SetEventNotify(std::function<void()> notify) { notify_ = std::move(notify); }

 protected:
  std::mutex lock_;
  std::vector<Event> eventList_;

 private:
  std::function<void()> notify_;
};

}  // namespace Korvel::Network
