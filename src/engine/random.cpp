#include "engine/random.h"

namespace Engine {
namespace {

Random::State& Current() {
  static Random::State state = [] {
    Random::State initial{};
    std::uint32_t s = 0;
    for (auto& word : initial) {
      word = s;
      s = 1812433253u * (s ^ (s >> 30)) + 1;
    }
    return initial;
  }();
  return state;
}

}  // namespace

void Random::InitState(std::uint32_t seed) {
  auto& state = Current();
  std::uint32_t s = seed;
  for (auto& word : state) {
    word = s;
    s = 1812433253u * (s ^ (s >> 30)) + 1;
  }
}

Random::State Random::GetState() { return Current(); }
void Random::SetState(const State& state) { Current() = state; }

std::uint32_t Random::NextUInt() {
  auto& s = Current();
  std::uint32_t t = s[0] ^ (s[0] << 11);
  s[0] = s[1];
  s[1] = s[2];
  s[2] = s[3];
  s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
  return s[3];
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Multiply-shift maps the draw onto the span without the bias of a modulo.
  const std::uint64_t offset = (static_cast<std::uint64_t>(NextUInt()) * span) >> 32;
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(offset));
}

float Random::Value() {
  return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace Engine
