/*
 * Classifies the sequence at one offset with a single private check and derives the rest from it.
 * Validation stops at the first position the check refuses, while the counting and offset walks
 * step over it as one byte. Nothing is remembered between calls, so each walk starts at byte 0.
 */
#include "lua/modules/utf8_text.h"

namespace Korvel::Utf8 {

namespace {

bool Continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xbf) {
  return byte >= low && byte <= high;
}

// The length of a well-formed sequence at `at`, or 0.
std::size_t WellFormedLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // A lead of c0 or c1 could only start an overlong form, so the range begins at c2.
  if (lead >= 0xc2 && lead <= 0xdf) return left >= 2 && Continuation(byte(1)) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    // After e0 a second byte below a0 would be overlong; after ed one above 9f would encode a
    // surrogate.
    const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : 0xbf;
    return left >= 3 && Continuation(byte(1), low, high) && Continuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    const unsigned char low = lead == 0xf0 ? 0x90 : 0x80;
    // f4 8f bf bf is U+10FFFF, the last code point.
    const unsigned char high = lead == 0xf4 ? 0x8f : 0xbf;
    return left >= 4 && Continuation(byte(1), low, high) && Continuation(byte(2)) && Continuation(byte(3)) ? 4 : 0;
  }
  return 0;
}

}  // namespace

std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const std::size_t length = WellFormedLength(text, at);
  return length == 0 ? 1 : length;
}

bool IsValid(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = WellFormedLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::size_t Length(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += CharacterLength(text, at)) ++count;
  return count;
}

std::size_t OffsetOf(std::string_view text, std::size_t index) {
  std::size_t at = 0;
  for (; at < text.size() && index > 0; --index) at += CharacterLength(text, at);
  return at;
}

}  // namespace Korvel::Utf8
