// Diffie-Hellman key agreement over the 64-bit prime p = 2^64 - 59 with generator g = 5, as
// the game-server session uses it. All operations are pure and thread-safe; private keys come
// from the system's secure random source (getrandom).
#pragma once

#include <cstdint>

namespace Korvel::Crypto {

class DH64 {
 public:
  static constexpr std::uint64_t p = 0xFFFFFFFFFFFFFFC5ULL;  // 18446744073709551557
  static constexpr std::uint64_t g = 5;

  // a * b mod p through the 128-bit product; exact for any operands.
  static std::uint64_t MulModP(std::uint64_t a, std::uint64_t b);
  // a^b mod p by square-and-multiply. `b` must not be 0 (the caller checks; see SafePowModP).
  static std::uint64_t PowModP(std::uint64_t a, std::uint64_t b);
  // PowModP with checked arguments: throws std::invalid_argument("must great than zero") when
  // `a` or `b` is 0; an `a` above p is reduced first.
  static std::uint64_t SafePowModP(std::uint64_t a, std::uint64_t b);

  // A uniformly random nonzero 64-bit private key. Throws std::runtime_error when the secure
  // random source fails.
  static std::uint64_t PrivateKey();
  static std::uint64_t PublicKey(std::uint64_t privKey);
  static std::uint64_t Secret(std::uint64_t privKey, std::uint64_t pubKey);
};

}  // namespace Korvel::Crypto
