#include "lua/modules/module_fixture.h"

namespace Korvel::Testing {
namespace {

using XxteaTest = LuaModulesTest;

TEST_F(XxteaTest, PublishedVectors) {
  EXPECT_EQ(Run(R"lua(
    local xxtea = require "xxtea"
    local cases = {
      { "a", "0123456789abcdef", "5b218b7473eeecb6" },
      { "abcd", "0123456789abcdef", "4f899b071e20367b" },
      { "12345678", "0123456789abcdef", "c3c8c8738ef8d7870016410a" },
      { "12345678", "0123456789abcdefXYZW", "c3c8c8738ef8d7870016410a" },  -- cut at 16 bytes
      { "12345678", "ab", "6b4a0d6a4f0a09baedaf9132" },
    }
    for _, case in ipairs(cases) do
      local plain, key, cipher = case[1], case[2], case[3]
      eq(hex(xxtea.encrypt(plain, key)), cipher, plain .. " with " .. key)
      eq(xxtea.decrypt(unhex(cipher), key), plain, "decrypt " .. cipher)
    end
  )lua"),
            "");
}

TEST_F(XxteaTest, RoundTripsEveryLengthAndRejectsWrongKeysAndDamage) {
  EXPECT_EQ(Run(R"lua(
    local xxtea = require "xxtea"
    for length = 1, 70 do
      local plain = string.rep("\0\1\255x", 20):sub(1, length)
      local cipher = xxtea.encrypt(plain, "secret")
      eq(#cipher, (length + 3) // 4 * 4 + 4, "cipher length for " .. length)
      eq(xxtea.decrypt(cipher, "secret"), plain, "round trip of " .. length)
    end
    -- A key stops at its first zero byte.
    eq(xxtea.encrypt("payload", "ab\0cd"), xxtea.encrypt("payload", "ab"), "key cut at zero")
    -- Empty input, a wrong key, a truncated block and a too-short input all give "".
    eq(xxtea.encrypt("", "k"), "", "empty encrypt")
    eq(xxtea.decrypt("", "k"), "", "empty decrypt")
    local cipher = xxtea.encrypt("some longer text here", "right")
    eq(xxtea.decrypt(cipher, "wrong"), "", "wrong key")
    eq(xxtea.decrypt(cipher:sub(1, 8), "right"), "", "truncated")
    eq(xxtea.decrypt("1234567", "right"), "", "under two words")
  )lua"),
            "");
}

}  // namespace
}  // namespace Korvel::Testing
