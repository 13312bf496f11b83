/*
 * Converts bytes to Base64 text and back, with the standard alphabet and '=' padding. The Into
 * functions write to a buffer the caller must size with Base64EncodedSize or Base64MaxDecodedSize;
 * Base64Encode and Base64Decode allocate their own. Base64DecodeInto also takes unpadded text and
 * reports where bad input lies.
 */
#include "base/base64.h"

namespace Korvel {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, with no
// terminating zero counted.
std::size_t Base64EncodedSize(std::size_t size) { return (size + 2) / 3 * 4; }

void Base64EncodeInto(std::span<const std::uint8_t> bytes, char* out) {
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t value = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    *out++ = kAlphabet[(value >> 18) & 63];
    *out++ = kAlphabet[(value >> 12) & 63];
    *out++ = kAlphabet[(value >> 6) & 63];
    *out++ = kAlphabet[value & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left > 0) {
    // One leftover byte gives two characters and two '=', two give three and one: 0x4D alone
    // becomes "TQ==".
    const std::uint32_t value = (bytes[i] << 16) | (left == 2 ? bytes[i + 1] << 8 : 0);
    *out++ = kAlphabet[(value >> 18) & 63];
    *out++ = kAlphabet[(value >> 12) & 63];
    *out++ = left == 2 ? kAlphabet[(value >> 6) & 63] : '=';
    *out++ = '=';
  }
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out(Base64EncodedSize(bytes.size()), '\0');
  Base64EncodeInto(bytes, out.data());
  return out;
}

// An upper bound, since padding counts as data: "TQ==" gives 3, though it decodes to one byte.
std::size_t Base64MaxDecodedSize(std::size_t size) { return (size + 3) / 4 * 3; }

std::optional<std::size_t> Base64DecodeInto(std::string_view text, std::uint8_t* out,
                                            std::size_t& badAt) {
  std::size_t end = text.size();
  // Up to two '=' close a padded text, whose length is then a multiple of four.
  std::size_t padding = 0;
  while (padding < 2 && end > 0 && text[end - 1] == '=') {
    --end;
    ++padding;
  }
  if (padding > 0 && text.size() % 4 != 0) {
    badAt = end;
    return std::nullopt;
  }
  std::size_t written = 0;
  std::uint32_t value = 0;
  int bits = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const int digit = ValueOf(text[i]);
    if (digit < 0) {
      badAt = i;
      return std::nullopt;
    }
    value = (value << 6) | static_cast<std::uint32_t>(digit);
    bits += 6;
    // Over four characters the count runs 6, 12 to 4, 10 to 2 and 8 to 0, giving three bytes. Bits
    // already written stay in value until the mask or later shifts remove them.
    if (bits >= 8) {
      bits -= 8;
      out[written++] = static_cast<std::uint8_t>((value >> bits) & 0xff);
    }
  }
  // One leftover character carries no whole byte.
  if (end % 4 == 1) {
    // Earlier groups are already in out by now, so its contents count only when a size is
    // returned.
    badAt = end - 1;
    return std::nullopt;
  }
  return written;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  // Stricter than Base64DecodeInto: "TQ" is refused here. Empty text passes and gives an empty
  // vector.
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out(Base64MaxDecodedSize(text.size()));
  std::size_t badAt = 0;
  const auto size = Base64DecodeInto(text, out.data(), badAt);
  if (!size) return std::nullopt;
  out.resize(*size);
  return out;
}

}  // namespace Korvel
