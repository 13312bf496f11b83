// Bitwise equality of plain values (floats, vectors, quaternions): unlike ==, it tells a
// negative zero from a positive one and a not-a-number equals itself, which is what a cache of
// float results keyed on its inputs needs. Pure and thread-safe.
#pragma once

#include <cstring>
#include <type_traits>

namespace Korvel {

template <typename Value>
  requires std::is_trivially_copyable_v<Value>
bool SameBits(const Value& a, const Value& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace Korvel
