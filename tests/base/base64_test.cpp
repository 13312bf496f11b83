/*
 * Checks Base64 in both directions on known pairs, then checks that malformed text decodes to no
 * value instead of to partial bytes.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace Korvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(ToBytes(plain)), encoded);
    EXPECT_EQ(Base64Decode(encoded), ToBytes(plain)) << encoded;
  }
  // Six bytes fill 8 characters; the last two give 16 bits, padded to 18, so three characters and
  // one "=".
  EXPECT_EQ(Base64Encode(Bytes(8, 0xFF)), "//////////8=");  // 8 bytes always give 12 characters
}

TEST(Base64, RejectsInvalidText) {
  // Covers missing, misplaced and surplus padding, text after padding, a character of the URL
  // alphabet, and white space.
  for (const char* text : {"Zg", "Zg=", "Z===", "Zm9v=", "Zg==Zg==", "Zm-v", "Zm9v\n", "Z=g=", "====", "Zm 9"}) {
    EXPECT_FALSE(Base64Decode(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace Korvel
