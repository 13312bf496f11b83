/*
 * Turns handshake text into length-prefixed packets, takes such packets off the front of a receive
 * buffer, and parses the decimal numbers the text carries.
 */
#include "network/handshake_packet.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace Korvel::Network {
namespace {

template <typename T>
std::optional<T> ParseWhole(std::string_view text) {
  // from_chars skips no blanks and takes no plus sign, and it stops at the first character that
  // does not fit. Comparing ptr with end therefore refuses "12x", which would otherwise read as
  // 12.
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

}  // namespace

Bytes EncodeHandshakePacket(std::string_view body) {
  if (body.size() > kHandshakeMaxBody) throw std::length_error("handshake packet too long");
  Bytes out(kHandshakeHeaderSize + body.size());
  out[0] = static_cast<std::uint8_t>(body.size() >> 8);
  out[1] = static_cast<std::uint8_t>(body.size() & 0xFF);
  std::copy(body.begin(), body.end(), out.begin() + kHandshakeHeaderSize);
  return out;
}

std::optional<HandshakePacket> PeekHandshakePacket(std::span<const std::uint8_t> buffer) {
  if (buffer.size() < kHandshakeHeaderSize) return std::nullopt;
  // Header bytes 0x01 0x02 give 256 + 2 = 258.
  const std::size_t length = (static_cast<std::size_t>(buffer[0]) << 8) | buffer[1];
  // The subtraction cannot wrap, because the check above guarantees at least a whole header.
  if (buffer.size() - kHandshakeHeaderSize < length) return std::nullopt;
  const auto body = buffer.subspan(kHandshakeHeaderSize, length);
  return HandshakePacket{std::string(body.begin(), body.end()), kHandshakeHeaderSize + length};
}

std::optional<std::uint64_t> ParseUInt64(std::string_view text) {
  return ParseWhole<std::uint64_t>(text);
}
std::optional<std::int64_t> ParseInt64(std::string_view text) {
  return ParseWhole<std::int64_t>(text);
}
std::optional<std::int32_t> ParseInt32(std::string_view text) {
  return ParseWhole<std::int32_t>(text);
}

}  // namespace Korvel::Network
