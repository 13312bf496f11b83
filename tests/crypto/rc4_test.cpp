#include "crypto/rc4.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvel::Crypto {
namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(RC4, PublishedVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
      {"Wiki", "pedia", "1021BF0420"},
      {"Secret", "Attack at dawn", "45A01F645FC35B383552544B9BF5"},
  };
  for (const auto& c : cases) {
    RC4 cipher{std::string_view(c.key)};
    EXPECT_EQ(Hex(cipher.XORKeyStream(Bytes(c.plain))), c.cipher) << c.key;
  }
}

TEST(RC4, StreamContinuesAcrossCalls) {
  RC4 whole{std::string_view("Secret")};
  RC4 pieces{std::string_view("Secret")};
  auto all = whole.XORKeyStream(Bytes("Attack at dawn"));
  auto first = pieces.XORKeyStream(Bytes("Attack"));
  auto rest = pieces.XORKeyStream(Bytes(" at dawn"));
  first.insert(first.end(), rest.begin(), rest.end());
  EXPECT_EQ(first, all);
}

}  // namespace
}  // namespace Korvel::Crypto
