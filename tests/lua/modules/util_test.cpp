#include "lua/modules/module_fixture.h"

namespace Korvel::Testing {
namespace {

using UtilTest = LuaModulesTest;

TEST_F(UtilTest, DigestsAndBase64) {
  EXPECT_EQ(Run(R"lua(
    local util = require "korvel.util.c"
    eq(util.md5(""), "d41d8cd98f00b204e9800998ecf8427e", "md5 of nothing")
    eq(util.md5("abc"), "900150983cd24fb0d6963f7d28e17f72", "md5")
    eq(util.sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d", "sha1")
    eq(util.sha1("a\0b"), util.sha1(unhex "610062"), "binary input")
    local cases = { { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foobar", "Zm9vYmFy" },
                    { "\0\255\254", "AP/+" } }
    for _, case in ipairs(cases) do
      eq(util.base64_encode(case[1]), case[2], "encode " .. case[2])
      eq(util.base64_decode(case[2]), case[1], "decode " .. case[2])
    end
    eq(util.base64_decode("Zm8"), "fo", "unpadded")
    for _, bad in ipairs { "Zm9v!", "Z", "Zm=v", "Zg===", "Zm9vY" } do
      local value, message = util.base64_decode(bad)
      eq(value, nil, bad)
      assert(message:find("invalid Base64 at byte"), message)
    end
    eq(select(2, util.base64_decode("Zm9v!")), "invalid Base64 at byte 5", "position")
  )lua"),
            "");
}

TEST_F(UtilTest, Utf8LengthAndSubstring) {
  EXPECT_EQ(Run(R"lua(
    local util = require "korvel.util.c"
    local text = "a\u{e9}\u{4e2d}\u{1f600}z"  -- 1, 2, 3, 4 and 1 bytes
    eq(util.utf8_len(text), 5, "length")
    eq(util.utf8_len(""), 0, "empty")
    eq(util.utf8_valid(text), true, "valid")
    local cases = {
      { 1, 1, "a" }, { 2, 3, "\u{e9}\u{4e2d}" }, { 4, nil, "\u{1f600}z" }, { -2, -1, "\u{1f600}z" },
      { -100, 2, "a\u{e9}" }, { 3, 100, "\u{4e2d}\u{1f600}z" }, { 4, 3, "" }, { 0, 0, "" }, { 6, 9, "" },
    }
    for _, case in ipairs(cases) do
      eq(util.utf8_sub(text, case[1], case[2]), case[3], "sub " .. case[1] .. "," .. tostring(case[2]))
    end
    -- Malformed bytes count as one character each and are never split from their text.
    local broken = "a\xff\xe4\xb8b\xed\xa0\x80"  -- stray byte, truncated sequence, surrogate
    eq(util.utf8_valid(broken), false, "malformed")
    eq(util.utf8_len(broken), 8, "malformed length")
    eq(util.utf8_sub(broken, 2, 2), "\xff", "malformed sub")
    eq(util.utf8_valid("\xc0\xaf"), false, "overlong")
    eq(util.utf8_valid("\xf4\x90\x80\x80"), false, "past U+10FFFF")
  )lua"),
            "");
}

TEST_F(UtilTest, MillisecondClockIsMonotonicInteger) {
  EXPECT_EQ(Run(R"lua(
    local util = require "korvel.util.c"
    local first = util.millis()
    eq(math.type(first), "integer", "type")
    local deadline = os.clock() + 0.02
    while os.clock() < deadline do end
    local second = util.millis()
    assert(second >= first + 10, "clock advanced " .. (second - first))
  )lua"),
            "");
}

}  // namespace
}  // namespace Korvel::Testing
