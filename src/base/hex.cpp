/*
 * Turns each byte into two digits, high half first, so 0x3a gives "3a"; ToHexInto writes no
 * terminator.
 */
#include "base/hex.h"

namespace Korvel {

void ToHexInto(std::span<const std::uint8_t> bytes, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::uint8_t byte : bytes) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 15];
  }
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
  std::string text(2 * bytes.size(), '\0');
  ToHexInto(bytes, text.data());
  return text;
}

}  // namespace Korvel
