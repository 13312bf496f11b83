// Readers of the comma-separated entries that map and chapter rows carry ("1,2" doors and
// route points, "x,y,brush" terrain entries, "monster,count,delay,repeat" troops, "wave,chance"
// wave items). A part that does not parse is a data error that names the table field and the
// entry; RowField names the row as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace table {
class Config;
}  // namespace table

namespace Battle {

// A fault in the battle's table data: a missing row, or an entry that does not parse.
class BattleDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses one integer part: optional blanks around, an optional sign, decimal digits that fit
// in 32 bits.
std::int32_t ParseTableInt(std::string_view text, std::string_view field, std::string_view entry);

// Parses one decimal number part ("2", "-1.5", "0.25", "1e3"): optional blanks around, an
// optional sign; no "inf" or "nan".
float ParseTableFloat(std::string_view text, std::string_view field, std::string_view entry);

// Splits `entry` at "," and parses the first `count` parts; fewer parts is an error, further
// parts are ignored.
std::vector<std::int32_t> ParseTableInts(std::string_view entry, std::size_t count,
                                         std::string_view field);

// Every part of `entry` as an integer; a blank entry is an empty list.
std::vector<std::int32_t> ParseTableIntList(std::string_view entry, std::string_view field);

// "CheckpointDefine 101: WaveItem": a field of one row, as data errors name it.
std::string RowField(std::string_view table, std::int32_t row, std::string_view field);

// The process-wide configuration tables; a BattleDataError when they failed their check.
const table::Config& BattleTables();

// The row or a BattleDataError naming the table and the key.
template <typename Row>
const Row& RequireRow(const Row* row, std::string_view table, std::int32_t key) {
  if (row == nullptr) {
    throw BattleDataError("no " + std::string(table) + " row with id " + std::to_string(key));
  }
  return *row;
}

// The element at `index` of a list field, or a BattleDataError naming the field.
template <typename T>
const T& RequireAt(const std::vector<T>& list, std::size_t index, std::string_view field) {
  if (index >= list.size()) {
    throw BattleDataError(std::string(field) + " has " + std::to_string(list.size()) +
                          " entries; entry " + std::to_string(index) + " is needed");
  }
  return list[index];
}

}  // namespace Battle
