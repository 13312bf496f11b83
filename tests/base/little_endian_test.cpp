/*
 * Checks that integers are read and written low byte first, and that a read without enough bytes
 * left gives no value instead of a partial one.
 */
#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <array>

namespace Korvel {
namespace {

// Seven distinct bytes make each result show its position and leave an 8-byte read one short.
constexpr std::array<std::uint8_t, 7> kBytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

TEST(LittleEndian, ReadsWholeValuesAndRefusesShortOnes) {
  LittleEndianReader reader(kBytes);
  EXPECT_EQ(reader.Read<std::uint16_t>(), 0x0201u);
  // Continues at position 2, taking 03 04 05 06.
  EXPECT_EQ(reader.Read<std::uint32_t>(), 0x06050403u);
  EXPECT_FALSE(reader.Read<std::uint16_t>().has_value()) << "one byte left";
  EXPECT_EQ(reader.Position(), 6u) << "a refused read leaves the position";
  EXPECT_EQ(reader.Read<std::uint8_t>(), 0x07u);
  EXPECT_EQ(reader.Remaining(), 0u);

  EXPECT_FALSE(ReadLittleEndian<std::uint64_t>(kBytes).has_value()) << "7 of 8 bytes";
  // Bytes 3 to 6 just fit; from offset 4 only three remain.
  EXPECT_EQ(ReadLittleEndian<std::uint32_t>(kBytes, 3), 0x07060504u);
  EXPECT_FALSE(ReadLittleEndian<std::uint32_t>(kBytes, 4).has_value());
  EXPECT_FALSE(ReadLittleEndian<std::uint8_t>(kBytes, 100).has_value()) << "offset past the end";
  // Even taking nothing is refused when the start lies past the end.
  EXPECT_FALSE(LittleEndianReader(kBytes, 100).Take(0).has_value());
}

TEST(LittleEndian, AppendWritesLowByteFirst) {
  std::string out;
  AppendLittleEndian<std::uint32_t>(out, 0x04030201u);
  AppendLittleEndian<std::uint64_t>(out, 0x0807060504030201ull);
  EXPECT_EQ(out, std::string("\x01\x02\x03\x04\x01\x02\x03\x04\x05\x06\x07\x08", 12));
}

}  // namespace
}  // namespace Korvel
