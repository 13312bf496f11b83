// Table sets as JSON, for designers and the `korvel tables` tool. The document is one object
// with a member per table, named as Config's lists ("Brush" ... "PassReward"); each is an
// array of rows whose members are the record's field names. BulletParam is a nested object,
// enumerations are integers, lists are arrays, floats are numbers in the shortest text that
// reads back to the same 32-bit float ("NaN", "Infinity" and "-Infinity" as strings).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "table/config.h"

namespace table {

// A document that does not describe tables; the message names the table, the row (counted
// from 0) and the field where it went wrong.
struct TableJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses JSON text for AddTablesFromJson. Every non-integer number is read straight to the
// nearest 32-bit float (not through a double, which rounds a few values differently). Throws
// TableJsonError with the parser's message when the text is not JSON or nests deeper than
// Engine::kJsonDepthLimit, and naming the place when an object gives the same member twice
// (a table, a field).
nlohmann::json ParseTablesJson(std::string_view text);

// Appends every row of `document` to `tables` (fields a row leaves out keep their defaults),
// table by table. Throws TableJsonError for an unknown table or field, a value of the wrong
// type or range, or a key already present in its table; `tables` may then hold the rows
// added before the fault.
void AddTablesFromJson(Config& tables, const nlohmann::json& document);

// Every table in table-number order and every field in field order, one field per line.
// Strings that are not valid UTF-8 have their bad bytes replaced by U+FFFD.
std::string TablesToJson(const Config& tables);

}  // namespace table
