/*
 * Turns bytes in one of several encodings into UTF-8, recognises byte-order marks and splits text
 * into lines. The UTF-16, UTF-32 and Latin-1 paths feed code points to one encoder, which also
 * replaces invalid ones. The UTF-8 path instead checks the bytes and copies good sequences
 * unchanged.
 */
#include "package/text_encoding.h"

namespace Korvel::Package {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form. Callers rely on this check and pass
  // unpaired surrogates or raw UTF-32 values straight in.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example U+20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Copies well-formed UTF-8 as it is; each maximal ill-formed subsequence becomes U+FFFD.
std::string DecodeUtf8(std::span<const std::uint8_t> in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const std::uint8_t b = in[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t length = 0;
    // Range allowed for the second byte. The narrower limits below shut out overlong forms (after
    // E0 and F0), surrogates (after ED) and values past U+10FFFF (after F4); C0, C1 and F5 upward
    // cannot start a sequence at all.
    std::uint8_t low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      AppendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t good = 1;
    while (good < length && i + good < in.size()) {
      const std::uint8_t next = in[i + good];
      const std::uint8_t lo = good == 1 ? low : 0x80;
      const std::uint8_t hi = good == 1 ? high : 0xBF;
      if (next < lo || next > hi) break;
      ++good;
    }
    if (good == length) {
      out.append(reinterpret_cast<const char*>(in.data() + i), length);
    } else {
      AppendUtf8(out, kReplacement);
    }
    // Skips only the bytes accepted so far, so the offending byte is looked at again: E2 82 41
    // gives one U+FFFD and then "A". As good is at least 1, the loop always advances.
    i += good;
  }
  return out;
}

std::string DecodeUtf16(std::span<const std::uint8_t> in, bool bigEndian) {
  std::string out;
  out.reserve(in.size());
  auto unit = [&](std::size_t at) -> char32_t {
    return bigEndian ? (char32_t(in[at]) << 8 | in[at + 1]) : (char32_t(in[at + 1]) << 8 | in[at]);
  };
  std::size_t i = 0;
  while (i + 1 < in.size()) {
    const char32_t first = unit(i);
    i += 2;
    if (first >= 0xD800 && first <= 0xDBFF && i + 1 < in.size()) {
      const char32_t second = unit(i);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600. If the second unit is not a low
        // surrogate, i stays on it and it is decoded by itself in the next round.
        AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, first);  // a lone surrogate becomes U+FFFD there
  }
  // An odd byte left at the end cannot form a unit and becomes one U+FFFD.
  if (i < in.size()) AppendUtf8(out, kReplacement);
  return out;
}

std::string DecodeUtf32(std::span<const std::uint8_t> in, bool bigEndian) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  for (; i + 3 < in.size(); i += 4) {
    const char32_t c = bigEndian ? (char32_t(in[i]) << 24 | char32_t(in[i + 1]) << 16 |
                                    char32_t(in[i + 2]) << 8 | in[i + 3])
                                 : (char32_t(in[i + 3]) << 24 | char32_t(in[i + 2]) << 16 |
                                    char32_t(in[i + 1]) << 8 | in[i]);
    AppendUtf8(out, c);
  }
  // One to three leftover bytes together give a single U+FFFD.
  if (i < in.size()) AppendUtf8(out, kReplacement);
  return out;
}

}  // namespace

std::string DecodeText(std::span<const std::uint8_t> bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::UTF8: return DecodeUtf8(bytes);
    case TextEncoding::UTF16LE: return DecodeUtf16(bytes, false);
    case TextEncoding::UTF16BE: return DecodeUtf16(bytes, true);
    case TextEncoding::UTF32LE: return DecodeUtf32(bytes, false);
    case TextEncoding::UTF32BE: return DecodeUtf32(bytes, true);
    case TextEncoding::Latin1: {
      std::string out;
      out.reserve(bytes.size());
      // A Latin-1 byte is its own code point, so E9 becomes C3 A9.
      for (std::uint8_t b : bytes) AppendUtf8(out, b);
      return out;
    }
  }
  return DecodeUtf8(bytes);
}

std::optional<ByteOrderMark> DetectByteOrderMark(std::span<const std::uint8_t> b) {
  // Must be tested before UTF-16LE, whose mark FF FE is the start of this one.
  if (b.size() >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
    return ByteOrderMark{TextEncoding::UTF32LE, 4};
  }
  if (b.size() >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
    return ByteOrderMark{TextEncoding::UTF32BE, 4};
  }
  if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    return ByteOrderMark{TextEncoding::UTF8, 3};
  }
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) return ByteOrderMark{TextEncoding::UTF16LE, 2};
  if (b.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) return ByteOrderMark{TextEncoding::UTF16BE, 2};
  return std::nullopt;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the "\n" of a pair so that it does not end a second, empty line: "a\r\nb" gives
    // "a" and "b", while "a\n\nb" keeps its empty middle line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Adds a last line that has no terminator; empty text yields no lines.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace Korvel::Package
