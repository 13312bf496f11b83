/*
 * Keeps the newest bytes in a fixed array, with a write position and a flag that says whether the
 * whole array holds data.
 */
#include "network/ring_buffer.h"

#include <algorithm>
#include <stdexcept>

namespace Korvel::Network {

RingBuffer::RingBuffer(std::size_t capa) : buff_(capa) {
  if (capa == 0) throw std::invalid_argument("ring buffer capacity must be at least 1");
}

void RingBuffer::Write(std::span<const std::uint8_t> buff) { Write(buff, 0, buff.size()); }

void RingBuffer::Write(std::span<const std::uint8_t> buff, std::size_t offset, std::size_t count) {
  // Written as a subtraction because offset + count could wrap around.
  if (offset > buff.size() || count > buff.size() - offset) {
    throw std::out_of_range("ring buffer write outside the input");
  }
  const std::uint8_t* in = buff.data() + offset;
  const std::size_t capa = buff_.size();
  const std::size_t wpos = static_cast<std::size_t>(wpos_);
  // Only the last capa bytes can survive: with capacity 4, writing 6 bytes keeps the last 4.
  if (count >= capa) {
    std::copy_n(in + (count - capa), capa, buff_.begin());
    wpos_ = 0;
    // The strict comparison below sends an exact fit to the wrapping branch, so wpos_ stays below
    // the capacity.
    full_ = true;
  } else if (count < capa - wpos) {
    std::copy_n(in, count, buff_.begin() + wpos);
    wpos_ = static_cast<std::int32_t>(wpos + count);
  } else {
    // With capacity 8, position 6 and 5 bytes, 2 go to the end, 3 to the front, and the position
    // becomes 3.
    const std::size_t head = capa - wpos;
    std::copy_n(in, head, buff_.begin() + wpos);
    std::copy_n(in + head, count - head, buff_.begin());
    wpos_ = static_cast<std::int32_t>(count - head);
    full_ = true;
  }
}

std::optional<Bytes> RingBuffer::Read(std::size_t count) const {
  if (count > Length()) return std::nullopt;
  const std::size_t wpos = static_cast<std::size_t>(wpos_);
  Bytes out(count);
  if (count <= wpos) {
    std::copy_n(buff_.begin() + (wpos - count), count, out.begin());
  } else {
    // Continuing that example, reading 4 takes 1 byte from the end, then 3 from the front.
    const std::size_t tail = count - wpos;
    std::copy_n(buff_.end() - tail, tail, out.begin());
    std::copy_n(buff_.begin(), wpos, out.begin() + tail);
  }
  return out;
}

void RingBuffer::Clear() {
  wpos_ = 0;
  full_ = false;
}

}  // namespace Korvel::Network
