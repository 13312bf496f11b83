// Hashing of engine vectors used as dictionary keys (cells by (PosX, PosY), towers by
// position). Keys compare exactly, component by component; -0 and 0 hash alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/vector.h"

namespace Battle {

struct VectorKeyHash {
  std::size_t operator()(Engine::Vector2 v) const { return Mix(Mix(0, Bits(v.x)), Bits(v.y)); }
  std::size_t operator()(Engine::Vector3 v) const {
    return Mix(Mix(Mix(0, Bits(v.x)), Bits(v.y)), Bits(v.z));
  }

 private:
  static std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value + 0.0f); }
  static std::size_t Mix(std::size_t seed, std::uint32_t bits) {
    return seed ^ (bits + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
  }
};

}  // namespace Battle
