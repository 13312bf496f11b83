// The RC4 stream cipher as published: key schedule over the whole key, key stream combined
// with the data by XOR from the first byte, nothing discarded. Used for the content packages
// and for both directions of the game-server session. Runs on OpenSSL's RC4 routine, the
// fastest one on the machine. Not thread-safe: one state per stream; copies continue the
// stream independently.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Korvel::Crypto {

class RC4 {
 public:
  // Throws std::invalid_argument for an empty key.
  explicit RC4(std::span<const std::uint8_t> key);
  explicit RC4(std::string_view key);

  // Returns `data` combined with the next key-stream bytes and advances the state.
  std::vector<std::uint8_t> XORKeyStream(std::span<const std::uint8_t> data);
  // Combines `data` with the next key-stream bytes where it lies.
  void XORKeyStreamInPlace(std::span<std::uint8_t> data);

 private:
  // OpenSSL's key state: the two byte indexes and the 256-entry permutation, one word each.
  alignas(8) std::array<std::uint32_t, 2 + 256> state_{};
};

}  // namespace Korvel::Crypto
