// RandomStream: one seeded stream of random draws (xorshift128), a plain value that its owner
// keeps. The engine's global generator (Random) is one such stream; a battle keeps its own
// streams beside it, one for draws that change the outcome and one for cosmetic draws, so
// that turning effects off changes no result. Ranges: integers exclusive at the top, floats
// inclusive at both ends. Not thread-safe; a stream belongs to whoever holds it.
#pragma once

#include <array>
#include <cstdint>

namespace Engine {

class RandomStream {
 public:
  using State = std::array<std::uint32_t, 4>;

  // A stream seeded with 0, the engine's starting seed.
  RandomStream() : RandomStream(0) {}
  explicit RandomStream(std::uint32_t seed) { InitState(seed); }

  // Restarts the stream from `seed`: the same seed gives the same draws.
  void InitState(std::uint32_t seed);
  State GetState() const { return state_; }
  void SetState(const State& state) { state_ = state; }

  // The next raw 32-bit draw.
  std::uint32_t NextUInt();
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive], both ends reachable.
  float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1], both ends reachable.
  float Value();

  bool operator==(const RandomStream&) const = default;

 private:
  State state_{};
};

}  // namespace Engine
