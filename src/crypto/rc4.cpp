#include "crypto/rc4.h"

// OpenSSL keeps RC4's low-level routine, its fastest form (an assembly loop on x86-64), under
// the deprecated 3.0 interface; the deprecation is silenced for this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>

#include <stdexcept>

namespace Korvel::Crypto {
namespace {

static_assert(sizeof(RC4_KEY) <= sizeof(std::array<std::uint32_t, 2 + 256>));
static_assert(alignof(RC4_KEY) <= 8);

RC4_KEY* KeyState(std::array<std::uint32_t, 2 + 256>& state) {
  return reinterpret_cast<RC4_KEY*>(state.data());
}

}  // namespace

RC4::RC4(std::span<const std::uint8_t> key) {
  if (key.empty()) throw std::invalid_argument("RC4 key must not be empty");
  // The schedule reads at most 256 key bytes (key[i % length] for i < 256), so a longer key
  // gives the same state as its first 256 bytes.
  const int length = key.size() > 256 ? 256 : static_cast<int>(key.size());
  RC4_set_key(KeyState(state_), length, key.data());
}

RC4::RC4(std::string_view key)
    : RC4(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(key.data()),
                                        key.size())) {}

std::vector<std::uint8_t> RC4::XORKeyStream(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out(data.size());
  if (!data.empty()) ::RC4(KeyState(state_), data.size(), data.data(), out.data());
  return out;
}

void RC4::XORKeyStreamInPlace(std::span<std::uint8_t> data) {
  if (!data.empty()) ::RC4(KeyState(state_), data.size(), data.data(), data.data());
}

}  // namespace Korvel::Crypto
