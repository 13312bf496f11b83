/*
 * Checks the conversion of raw bytes to UTF-8 by DecodeText, and the recognition of a leading byte
 * order mark by DetectByteOrderMark, which yields an encoding and a mark length, or nothing.
 */
#include "package/text_encoding.h"

#include <gtest/gtest.h>

#include "package_test_support.h"

namespace Korvel::Package::testing {
namespace {

TEST(TextEncodingTest, DecodesToUtf8WithReplacementForBadSequences) {
  struct Case {
    const char* label;
    std::string bytes;
    TextEncoding encoding;
    std::string text;
  };
  // Bad input becomes U+FFFD (EF BF BD): one for the cut-off but well-begun E2 82, yet one per
  // byte for C0 AF and ED A0 80. The pair D83D DE42 joins to U+1F642, and 0x110000 is one past the
  // last code point. Strings with zero bytes need an explicit length.
  const Case cases[] = {
      {"utf-8 as is", "h\xC3\xA9\xF0\x9F\x99\x82", TextEncoding::UTF8, "h\xC3\xA9\xF0\x9F\x99\x82"},
      {"utf-8 mark kept", "\xEF\xBB\xBFx", TextEncoding::UTF8, "\xEF\xBB\xBFx"},
      {"stray continuation", "a\x80z", TextEncoding::UTF8, "a\xEF\xBF\xBDz"},
      {"overlong", "\xC0\xAF", TextEncoding::UTF8, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate in utf-8", "\xED\xA0\x80", TextEncoding::UTF8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"truncated sequence", "\xE2\x82", TextEncoding::UTF8, "\xEF\xBF\xBD"},
      {"utf-16le pair", std::string("\x3D\xD8\x42\xDE", 4), TextEncoding::UTF16LE, "\xF0\x9F\x99\x82"},
      {"utf-16be lone surrogate", std::string("\xD8\x3D\x00\x41", 4), TextEncoding::UTF16BE, "\xEF\xBF\xBD" "A"},
      {"utf-16 odd byte", std::string("A\0B", 3), TextEncoding::UTF16LE, "A\xEF\xBF\xBD"},
      {"utf-32be", std::string("\0\0\0A\0\x01\xF6\x42", 8), TextEncoding::UTF32BE, "A\xF0\x9F\x99\x82"},
      {"utf-32le out of range", std::string("\0\0\x11\0", 4), TextEncoding::UTF32LE, "\xEF\xBF\xBD"},
      {"latin1", "\xE9", TextEncoding::Latin1, "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto bytes = Bytes(c.bytes);
    EXPECT_EQ(DecodeText(bytes, c.encoding), c.text);
  }
}

TEST(TextEncodingTest, ByteOrderMarks) {
  EXPECT_FALSE(DetectByteOrderMark(Bytes("ab")));
  EXPECT_EQ(DetectByteOrderMark(Bytes("\xEF\xBB\xBF"))->length, 3u);
  // FF FE also opens the UTF-16LE mark, so the four-byte mark has to be tried first.
  EXPECT_EQ(DetectByteOrderMark(Bytes(std::string("\xFF\xFE\0\0", 4)))->encoding, TextEncoding::UTF32LE);
  EXPECT_EQ(DetectByteOrderMark(Bytes("\xFF\xFE" "a"))->encoding, TextEncoding::UTF16LE);
  EXPECT_EQ(DetectByteOrderMark(Bytes(std::string("\0\0\xFE\xFF", 4)))->encoding, TextEncoding::UTF32BE);
}

}  // namespace
}  // namespace Korvel::Package::testing
