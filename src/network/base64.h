// Base64 in the standard alphabet of RFC 4648, with "=" padding. Pure and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "network/bytes.h"

namespace Korvel::Network {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Decodes padded standard Base64. Returns nothing for text that is not valid Base64: a length
// that is not a multiple of 4, a character outside the alphabet, or misplaced padding.
std::optional<Bytes> Base64Decode(std::string_view text);

}  // namespace Korvel::Network
