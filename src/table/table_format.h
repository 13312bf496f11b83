// The tagged table format's own vocabulary: value type codes, the header check's results,
// the tags that open a table entry, and the error every malformed file is reported with.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace table {

// The high 16 bits of a field tag.
enum class TableFieldType : std::int32_t {
  None = 0,
  Int32 = 1,
  Int64 = 2,
  UInt32 = 3,
  UInt64 = 4,
  Float = 5,
  String = 6,
  Bool = 7,
  Enum = 8,
  Struct = 9,
};

// The result of the header check; the check stops at the first failing test.
enum class TableFileState : std::int32_t {
  OK = 0,
  InvalidTag = 1,
  InvalidVersion = 2,
  InvalidType = 3,
  InvalidData = 4,
};

// The member name ("OK", "InvalidTag", ...); "Unknown" for any other value.
std::string_view ToString(TableFileState state);

inline constexpr std::string_view kTableFileTag = "TT";
inline constexpr std::int32_t kTableFormatVersion = 4;
// A body entry's tag is this plus the table's number (type code 10, outside TableFieldType).
inline constexpr std::int32_t kTableEntryTagBase = 0xA0000;
// What a tag read answers when fewer than four bytes remain in the reader's region.
inline constexpr std::int32_t kEndTag = -1;

// The message of the error for any value that crosses the end of its record or of the file.
inline constexpr std::string_view kOutOfBoundMessage = "Out of struct bound";

// A table file or table data that cannot be loaded. Nothing is kept from a load that throws.
struct TableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The header's digest text for the bytes after it: MD5 in 32 lowercase hexadecimal digits.
std::string BodyDigest(std::span<const std::uint8_t> body);

constexpr std::int32_t MakeTag(TableFieldType type, std::uint16_t index) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(type) << 16) | index);
}

}  // namespace table
