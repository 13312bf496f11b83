#include "crypto/dh64.h"

#include <openssl/rand.h>

#include <cstring>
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
  std::uint64_t key = 0;
  while (key == 0) {
    unsigned char bytes[sizeof key];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      throw std::runtime_error("secure random source failed");
    }
    std::memcpy(&key, bytes, sizeof key);
  }
  return key;
}

std::uint64_t DH64::PublicKey(std::uint64_t privKey) { return SafePowModP(g, privKey); }

std::uint64_t DH64::Secret(std::uint64_t privKey, std::uint64_t pubKey) {
  return SafePowModP(pubKey, privKey);
}

}  // namespace Korvel::Crypto
