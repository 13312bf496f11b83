// Fixed-capacity ring of the most recent bytes written, used to send again what a peer
// missed. Writing overwrites the oldest bytes; reading copies without removing. Not
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "network/bytes.h"

namespace Korvel::Network {

class RingBuffer {
 public:
  // `capa` must be at least 1.
  explicit RingBuffer(std::size_t capa);

  std::size_t Capacity() const { return buff_.size(); }
  // The bytes held: the capacity once the ring has wrapped, else what was written.
  std::size_t Length() const { return full_ ? buff_.size() : static_cast<std::size_t>(wpos_); }

  void Write(std::span<const std::uint8_t> buff);
  void Write(std::span<const std::uint8_t> buff, std::size_t offset, std::size_t count);
  // The most recent `count` bytes in writing order, or nothing when `count` exceeds Length().
  std::optional<Bytes> Read(std::size_t count) const;
  void Clear();

 private:
  Bytes buff_;
  std::int32_t wpos_ = 0;
  bool full_ = false;
};

}  // namespace Korvel::Network
