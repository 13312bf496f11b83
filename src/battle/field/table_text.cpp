/*
 * Turns the text parts of table entries into numbers and reports bad ones as BattleDataError.
 * ParseTableInts and ParseTableIntList split an entry at commas and hand its parts to
 * ParseTableInt, passing the whole entry along so that the message can quote it next to the faulty
 * part. The two number parsers follow the same steps: trim, drop a leading plus, convert, then
 * check that nothing is left over.
 */
#include "battle/field/table_text.h"

#include <charconv>
#include <cmath>

#include "base/text.h"
#include "table/config.h"

namespace Battle {
namespace {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::int32_t ParseTableInt(std::string_view text, std::string_view field, std::string_view entry) {
  std::string_view digits = Trim(text);
  // std::from_chars accepts a minus sign but neither a plus sign nor leading blanks, so both are
  // removed beforehand.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops quietly at the first character it cannot use, so "12x" would pass as 12
  // without the end check. A value beyond 32 bits arrives here through the error code.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw BattleDataError(Korvel::Format("{0} entry \"{1}\": \"{2}\" is not an integer", field,
                                         entry, text));
  }
  return value;
}

float ParseTableFloat(std::string_view text, std::string_view field, std::string_view entry) {
  std::string_view digits = Trim(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which is why a successful conversion still has to be
  // tested for a finite value.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !std::isfinite(value)) {
    throw BattleDataError(Korvel::Format("{0} entry \"{1}\": \"{2}\" is not a number", field,
                                         entry, text));
  }
  return value;
}

std::vector<std::int32_t> ParseTableInts(std::string_view entry, std::size_t count,
                                         std::string_view field) {
  const std::vector<std::string> parts = Korvel::Split(entry, ',');
  if (parts.size() < count) {
    throw BattleDataError(Korvel::Format("{0} entry \"{1}\": {2} parts expected", field, entry,
                                         count));
  }
  std::vector<std::int32_t> values;
  values.reserve(count);
  // Parts past `count` are not parsed at all: "1,2,x" with a count of 2 gives 1 and 2 without an
  // error.
  for (std::size_t i = 0; i < count; ++i) values.push_back(ParseTableInt(parts[i], field, entry));
  return values;
}

std::vector<std::int32_t> ParseTableIntList(std::string_view entry, std::string_view field) {
  std::vector<std::int32_t> values;
  // ParseTableInt throws on a blank part, so a blank entry has to be recognised before the split.
  if (Trim(entry).empty()) return values;
  for (const std::string& part : Korvel::Split(entry, ',')) {
    values.push_back(ParseTableInt(part, field, entry));
  }
  return values;
}

const table::Config& BattleTables() {
  const table::Config* tables = table::Config::Instance();
  if (tables == nullptr) throw BattleDataError("the configuration tables failed their check");
  return *tables;
}

std::string RowField(std::string_view table, std::int32_t row, std::string_view field) {
  return Korvel::Format("{0} {1}: {2}", table, row, field);
}

}  // namespace Battle
