// Hashing of engine vectors used as dictionary keys (cells by (PosX, PosY), towers by
// position). Keys compare exactly, component by component; -0 and 0 hash alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/vector.h"

namespace Battle {

// The components' bits are packed into 64 bits and run through a full-avalanche mixer, so
// the small whole numbers of grid coordinates (whose float bits differ only in their top
// bits) spread over every bucket: two different (x, y) keys never share a hash.
struct VectorKeyHash {
  std::size_t operator()(Engine::Vector2 v) const { return Mix(Pack(v.x, v.y)); }
  std::size_t operator()(Engine::Vector3 v) const { return Mix(Mix(Pack(v.x, v.y)) ^ Bits(v.z)); }

 private:
  static std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value + 0.0f); }
  static std::uint64_t Pack(float high, float low) {
    return (std::uint64_t{Bits(high)} << 32) | Bits(low);
  }
  // The finalizer of SplitMix64: a bijection on 64 bits.
  static std::uint64_t Mix(std::uint64_t bits) {
    bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebULL;
    return bits ^ (bits >> 31);
  }
};

}  // namespace Battle
