/*
 * Seeds a four-word xorshift state and scales its raw draws to ranges; an empty integer range
 * returns without advancing the stream.
 */
#include "engine/random_stream.h"

namespace Engine {

void RandomStream::InitState(std::uint32_t seed) {
  std::uint32_t s = seed;
  for (auto& word : state_) {
    word = s;
    // The added 1 keeps seed 0 from filling the state with zeros, which xorshift could never
    // leave.
    s = 1812433253u * (s ^ (s >> 30)) + 1;
  }
}

std::uint32_t RandomStream::NextUInt() {
  auto& s = state_;
  std::uint32_t t = s[0] ^ (s[0] << 11);
  s[0] = s[1];
  s[1] = s[2];
  s[2] = s[3];
  s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
  return s[3];
}

int RandomStream::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened before subtracting, since a range such as INT_MIN to INT_MAX overflows int.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift maps the draw onto the span without the bias of a modulo.
  const std::uint64_t offset = (static_cast<std::uint64_t>(NextUInt()) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(offset));
}

float RandomStream::Value() {
  // 23 bits convert to float exactly, so the largest draw gives exactly 1.
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float RandomStream::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace Engine
