#include "crypto/dh64.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace Korvel::Crypto {

std::uint64_t DH64::MulModP(std::uint64_t a, std::uint64_t b) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(a) * b % p);
}

std::uint64_t DH64::PowModP(std::uint64_t a, std::uint64_t b) {
  if (b == 1) return a;
  std::uint64_t t = PowModP(a, b / 2);
  t = MulModP(t, t);
  if (b % 2 == 1) t = MulModP(t, a);
  return t;
}

std::uint64_t DH64::SafePowModP(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) throw std::invalid_argument("must great than zero");
  if (a > p) a -= p;
  return PowModP(a, b);
}

std::uint64_t DH64::PrivateKey() {
  // The kernel's secure random source, which OpenSSL's generator seeds itself from, read
  // directly: that generator would bring OpenSSL's providers and configuration into every
  // program that links this. It blocks only until the source is first seeded at boot.
  std::uint64_t key = 0;
  while (key == 0) {
    const ssize_t got = getrandom(&key, sizeof key, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(sizeof key)) {
      throw std::runtime_error("secure random source failed");
    }
  }
  return key;
}

std::uint64_t DH64::PublicKey(std::uint64_t privKey) { return SafePowModP(g, privKey); }

std::uint64_t DH64::Secret(std::uint64_t privKey, std::uint64_t pubKey) {
  return SafePowModP(pubKey, privKey);
}

}  // namespace Korvel::Crypto
