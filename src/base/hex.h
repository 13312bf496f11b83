// Bytes as hexadecimal text: two lower-case digits per byte, in order. Pure; thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Korvel {

std::string ToHex(std::span<const std::uint8_t> bytes);
// Writes 2 * bytes.size() characters to `out`.
void ToHexInto(std::span<const std::uint8_t> bytes, char* out);

}  // namespace Korvel
