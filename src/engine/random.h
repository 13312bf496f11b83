// Random: the engine's seeded generator (xorshift128), the one source of random draws in the
// system; never rand() or a fresh std::random_device. The default seed is 0, so runs are
// reproducible unless something seeds it. Main thread only.
#pragma once

#include <array>
#include <cstdint>

namespace Engine {

class Random {
 public:
  using State = std::array<std::uint32_t, 4>;

  static void InitState(std::uint32_t seed);
  static State GetState();
  static void SetState(const State& state);

  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive], both ends reachable.
  static float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1], both ends reachable.
  static float Value();
  // The next raw 32-bit draw.
  static std::uint32_t NextUInt();
};

}  // namespace Engine
