/*
 * Holds the 64-bit modular arithmetic to known results, then checks the key exchange built on it:
 * two private keys and their public counterparts must lead to one shared secret.
 */
#include "crypto/dh64.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace Korvel::Crypto {
namespace {

TEST(DH64, MulModPIsExactNearTheModulus) {
  const std::uint64_t pm1 = DH64::p - 1;  // -1 mod p
  EXPECT_EQ(DH64::MulModP(pm1, pm1), 1u);
  EXPECT_EQ(DH64::MulModP(pm1, 2), DH64::p - 2);
  EXPECT_EQ(DH64::MulModP(1ULL << 32, 1ULL << 32), 59u);  // 2^64 = 59 mod p
}

TEST(DH64, PowModPWorkedValues) {
  EXPECT_EQ(DH64::PowModP(5, 1), 5u);
  EXPECT_EQ(DH64::PowModP(5, 2), 25u);
  EXPECT_EQ(DH64::PowModP(2, 64), 59u);
  // Fermat: a^(p-1) = 1 for a prime p.
  EXPECT_EQ(DH64::PowModP(5, DH64::p - 1), 1u);
}

TEST(DH64, SafePowModPRejectsZeroAndReducesLargeBase) {
  for (auto [a, b] : {std::pair<std::uint64_t, std::uint64_t>{0, 7}, {5, 0}, {0, 0}}) {
    try {
      DH64::SafePowModP(a, b);
      // A non-fatal failure, so the remaining pairs are still tried.
      ADD_FAILURE() << a << "^" << b << " did not fail";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), "must great than zero");
    }
  }
  // The base p + 5 reduces to 5, and 5^3 = 125.
  EXPECT_EQ(DH64::SafePowModP(DH64::p + 5, 3), 125u);
}

TEST(DH64, BothSidesAgreeOnTheSecret) {
  for (int i = 0; i < 16; ++i) {
    const std::uint64_t a = DH64::PrivateKey();
    const std::uint64_t b = DH64::PrivateKey();
    ASSERT_NE(a, 0u);
    // Raising the other side's public key to one's own private key gives the same power in either
    // order.
    EXPECT_EQ(DH64::Secret(a, DH64::PublicKey(b)), DH64::Secret(b, DH64::PublicKey(a)));
  }
  EXPECT_NE(DH64::PrivateKey(), DH64::PrivateKey());
}

}  // namespace
}  // namespace Korvel::Crypto
