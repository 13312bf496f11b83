// Little-endian integers in byte strings. Reads go through a bounds-checked cursor: each one
// states its width and gives nothing, leaving the position where it was, when the bytes are
// not all there, so each format reports the shortfall in its own words. Reads are forced
// inline: the table reader decodes every value of a table file through them. Pure; a cursor
// is not thread-safe, the free functions are.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace Korvel {

class LittleEndianReader {
 public:
  explicit LittleEndianReader(std::span<const std::uint8_t> bytes, std::size_t position = 0)
      : bytes_(bytes), position_(position) {}

  // The next sizeof(T) bytes as a little-endian T, or nothing when fewer are left.
  template <std::unsigned_integral T>
  [[gnu::always_inline]] std::optional<T> Read() {
    const auto bytes = Take(sizeof(T));
    if (!bytes) return std::nullopt;
    if constexpr (std::endian::native == std::endian::little) {
      T value;
      std::memcpy(&value, bytes->data(), sizeof(T));
      return value;
    } else {
      T value = 0;
      for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | (*bytes)[i]);
      return value;
    }
  }

  // The next `count` bytes, or nothing when fewer are left.
  [[gnu::always_inline]] std::optional<std::span<const std::uint8_t>> Take(std::size_t count) {
    if (position_ > bytes_.size() || count > bytes_.size() - position_) return std::nullopt;
    const auto taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }

  std::size_t Position() const { return position_; }
  std::size_t Remaining() const { return position_ < bytes_.size() ? bytes_.size() - position_ : 0; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
};

// The little-endian T at `offset`, or nothing when it does not lie wholly inside `bytes`.
template <std::unsigned_integral T>
[[gnu::always_inline]] inline std::optional<T> ReadLittleEndian(std::span<const std::uint8_t> bytes,
                                                             std::size_t offset = 0) {
  return LittleEndianReader(bytes, offset).Read<T>();
}

// Appends the sizeof(T) little-endian bytes of `value` to `out`.
template <std::unsigned_integral T>
void AppendLittleEndian(std::string& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace Korvel
