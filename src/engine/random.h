// Random: the engine's global seeded generator, one RandomStream (engine/random_stream.h)
// shared by the whole process and the default source of random draws in the system; never
// rand() or a fresh std::random_device. Code that must not disturb (or be disturbed by) other
// draws keeps a RandomStream of its own. The default seed is 0, so runs are reproducible
// unless something seeds it. Main thread only.
#pragma once

#include <cstdint>

#include "engine/random_stream.h"

namespace Engine {

class Random {
 public:
  using State = RandomStream::State;

  static void InitState(std::uint32_t seed) { Stream().InitState(seed); }
  static State GetState() { return Stream().GetState(); }
  static void SetState(const State& state) { Stream().SetState(state); }

  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  static int Range(int minInclusive, int maxExclusive) {
    return Stream().Range(minInclusive, maxExclusive);
  }
  // A float in [minInclusive, maxInclusive], both ends reachable.
  static float Range(float minInclusive, float maxInclusive) {
    return Stream().Range(minInclusive, maxInclusive);
  }
  // A float in [0, 1], both ends reachable.
  static float Value() { return Stream().Value(); }
  // The next raw 32-bit draw.
  static std::uint32_t NextUInt() { return Stream().NextUInt(); }

  // The global stream itself.
  static RandomStream& Stream();
};

}  // namespace Engine
