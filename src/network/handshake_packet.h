// Framing and number forms of the session handshake, shared by the client protocol and the
// server: one packet is a 2-byte big-endian length L and L bytes of ASCII text. Pure and
// thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "network/bytes.h"

namespace Korvel::Network {

inline constexpr std::size_t kHandshakeHeaderSize = 2;
inline constexpr std::size_t kHandshakeMaxBody = 0xFFFF;

// The packet for `body`. Throws std::length_error for a body over 65535 bytes.
Bytes EncodeHandshakePacket(std::string_view body);

struct HandshakePacket {
  std::string text;
  std::size_t size = 0;  // bytes the packet takes at the start of the buffer, header included
};

// The first packet of `buffer`, or nothing while it is not complete.
std::optional<HandshakePacket> PeekHandshakePacket(std::span<const std::uint8_t> buffer);

// The whole of `text` as a decimal number of the type (digits, and a leading "-" for the
// signed types); nothing for anything else or a value out of range.
std::optional<std::uint64_t> ParseUInt64(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace Korvel::Network
