/*
 * Turns completions into queued Event values. AddEvent is the one place that appends, and
 * GetEventList swaps the list out under the same lock, so each event is handed over once and in
 * order.
 */
#include "network/connection.h"

#include <utility>

namespace Korvel::Network {

const char* ToString(Event::Type type) {
  switch (type) {
    case Event::Type::kConnected: return "kConnected";
    case Event::Type::kDisconnected: return "kDisconnected";
    case Event::Type::kReuseFailed: return "kReuseFailed";
    case Event::Type::kReadCompleted: return "kReadCompleted";
    case Event::Type::kWriteCompleted: return "kWriteCompleted";
  }
  return "unknown";
}

void Connection::AddEvent(Event ev) {
  {
    // The lock ends with this scope, before notify_ runs; a callback that calls GetEventList would
    // otherwise deadlock on the non-recursive mutex.
    std::lock_guard guard(lock_);
    eventList_.push_back(std::move(ev));
  }
  if (notify_) notify_();
}

void Connection::ConnectCompleted(bool connected, std::string reason) {
  AddEvent({connected ? Event::Type::kConnected : Event::Type::kDisconnected, {},
            connected ? std::string() : std::move(reason)});
}

void Connection::ReuseFailed() { AddEvent({Event::Type::kReuseFailed, {}, {}}); }

void Connection::ReadCompleted(std::span<const std::uint8_t> buff, std::size_t offset,
                               std::size_t count) {
  // The range must lie within buff, as subspan does not check it. The bytes are copied, so the
  // caller may reuse its buffer.
  const auto part = buff.subspan(offset, count);
  AddEvent({Event::Type::kReadCompleted, Bytes(part.begin(), part.end()), {}});
}

void Connection::WriteCompleted() { AddEvent({Event::Type::kWriteCompleted, {}, {}}); }

std::optional<std::vector<Event>> Connection::GetEventList() {
  std::lock_guard guard(lock_);
  if (eventList_.empty()) return std::nullopt;
  return std::exchange(eventList_, {});
}

}  // namespace Korvel::Network
