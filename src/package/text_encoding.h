// Decoding of file bytes into UTF-8 text for the package reader. Invalid sequences become
// U+FFFD, as a tolerant text reader does. Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Package {

enum class TextEncoding { UTF8, UTF16LE, UTF16BE, UTF32LE, UTF32BE, Latin1 };

// `bytes` in `encoding` as UTF-8. A byte-order mark is decoded like any other character.
std::string DecodeText(std::span<const std::uint8_t> bytes, TextEncoding encoding);

// The encoding a leading byte-order mark names, and the mark's length; none without a mark.
struct ByteOrderMark {
  TextEncoding encoding;
  std::size_t length;
};
std::optional<ByteOrderMark> DetectByteOrderMark(std::span<const std::uint8_t> bytes);

// Splits text at "\n", "\r" and "\r\n" (not kept); a final terminator adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace Korvel::Package
