// The RC4 stream cipher as published: key schedule over the whole key, key stream combined
// with the data by XOR from the first byte, nothing discarded. Used for the content packages
// and for both directions of the game-server session. Not thread-safe: one state per stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Korvel::Crypto {

class RC4 {
 public:
  explicit RC4(std::span<const std::uint8_t> key);
  explicit RC4(std::string_view key);

  // Returns `data` combined with the next key-stream bytes and advances the state.
  std::vector<std::uint8_t> XORKeyStream(std::span<const std::uint8_t> data);
  // Combines `data` with the next key-stream bytes where it lies.
  void XORKeyStreamInPlace(std::span<std::uint8_t> data);

 private:
  std::array<std::uint8_t, 256> s{};
  std::uint8_t m = 0;
  std::uint8_t n = 0;
};

}  // namespace Korvel::Crypto
