/*
 * Checks the RC4 class against short known vectors, against itself when one stream is split over
 * several calls, and against ReferenceRC4 on long random data. The class and the reference get the
 * same key and bytes, so a difference points at how the class steps through its stream. An RC4
 * object carries its position from call to call, so the tests build a new one for each key, and
 * the order of calls on it decides the output.
 */
#include "crypto/rc4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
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
      {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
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

// The published algorithm byte by byte, as the reference for long streams.
std::vector<std::uint8_t> ReferenceRC4(std::span<const std::uint8_t> key,
                                       std::span<const std::uint8_t> data) {
  std::uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
  std::uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The modulo repeats a short key over the 256 steps, while a 300-byte key has its last 44
    // bytes left out. An empty key would mean a modulo by zero, so callers must pass at least one
    // byte.
    j = static_cast<std::uint8_t>(j + s[i] + key[static_cast<std::size_t>(i) % key.size()]);
    std::swap(s[i], s[j]);
  }
  std::vector<std::uint8_t> out(data.begin(), data.end());
  std::uint8_t x = 0;
  j = 0;
  for (auto& byte : out) {
    x = static_cast<std::uint8_t>(x + 1);
    j = static_cast<std::uint8_t>(j + s[x]);
    std::swap(s[x], s[j]);
    // The cast wraps the sum into the table: 200 + 100 picks s[44].
    byte ^= s[static_cast<std::uint8_t>(s[x] + s[j])];
  }
  return out;
}

TEST(RC4, MatchesThePublishedAlgorithmForAnyKeyLengthAndChunking) {
  std::mt19937 random(3);
  std::vector<std::uint8_t> data(200000);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  for (std::size_t keyLength : {1u, 5u, 32u, 255u, 256u, 300u}) {
    std::vector<std::uint8_t> key(keyLength);
    for (auto& b : key) b = static_cast<std::uint8_t>(random());
    const auto expected = ReferenceRC4(key, data);
    // Uneven chunks, an empty one among them, and a copy taken midway that goes on alone.
    RC4 cipher(key);
    std::vector<std::uint8_t> got = data;
    std::span<std::uint8_t> rest(got);
    std::optional<RC4> copy;
    std::size_t copyAt = 0;
    for (std::size_t chunk : {0u, 1u, 7u, 4096u, 65536u, 3u}) {
      // The chunks add up to 69643 of the 200000 bytes, and the call after the loop handles the
      // rest.
      const std::size_t n = std::min(chunk, rest.size());
      cipher.XORKeyStreamInPlace(rest.first(n));
      rest = rest.subspan(n);
      if (chunk == 4096u) {
        copy = cipher;
        copyAt = got.size() - rest.size();
      }
    }
    cipher.XORKeyStreamInPlace(rest);
    EXPECT_TRUE(got == expected) << "key of " << keyLength << " bytes";
    // The copy was taken after 0 + 1 + 7 + 4096 = 4104 bytes. The original has run to the end
    // since then, so a match from byte 4104 on shows that the two share no state.
    const auto tail = copy->XORKeyStream(std::span(data).subspan(copyAt));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expected.begin() + static_cast<std::ptrdiff_t>(copyAt)))
        << "copy of a key of " << keyLength << " bytes";
  }
  EXPECT_THROW(RC4(std::string_view()), std::invalid_argument);
}

}  // namespace
}  // namespace Korvel::Crypto
