/*
 * Converts a whole table set to and from JSON, driven by the record schemas and the table list, so
 * no record needs code of its own here. ParseTablesJson turns text into a document and refuses
 * repeated members on the way; AddTablesFromJson then converts it row by row. A Location is passed
 * down with each conversion so that an error can name table, row and field. TablesToJson goes the
 * other way and appends text directly, writing non-finite floats as the strings the reading side
 * accepts.
 */
#include "table/table_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "engine/json_reader.h"
#include "table/table_schema.h"

namespace table {
namespace {

using nlohmann::json;

// Where a value sits in the document, for error messages.
struct Location {
  // A view that owns nothing, so the name must outlive the Location; the schema's constant names
  // do.
  std::string_view table;
  std::size_t row;
  std::string field;  // "Scale", "Skill[2]", "BulletParam.Speed"

  // Extends the path without changing this Location: "Speed" under "BulletParam" gives
  // "BulletParam.Speed", and directly under a row just "Speed".
  Location Member(std::string_view name) const {
    return {table, row, field.empty() ? std::string(name) : field + "." + std::string(name)};
  }
  Location Element(std::size_t index) const {
    return {table, row, field + "[" + std::to_string(index) + "]"};
  }
  // Builds, for example, "table Tower, row 2, field Scale: ..."; the field part is dropped when
  // the row itself is at fault. Rows count from 0.
  [[noreturn]] void Fail(std::string_view problem) const {
    std::string where = Korvel::Format("table {0}, row {1}", table, row);
    if (!field.empty()) where += ", field " + field;
    throw TableJsonError(where + ": " + std::string(problem));
  }
};

// Gives the type and the value's text for a message. Text over 40 bytes is cut to 37 plus "...",
// and invalid UTF-8 is replaced so that describing a bad value does not itself throw.
std::string Describe(const json& value) {
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return Korvel::Format("{0} {1}", value.type_name(), text);
}

// Declared ahead because it and ValueFromJson call each other for nested records.
template <SchemaRecord Record>
Record RecordFromJson(const json& object, const Location& where);

// Each branch accepts only its own JSON type and otherwise ends in Fail, which does not return.
// Nothing is coerced: 1.0 is no integer and 1 is no bool. Enums take any 32-bit integer, listed
// member or not.
template <typename T>
T ValueFromJson(const json& value, const Location& where) {
  if constexpr (std::is_same_v<T, std::int32_t> || std::is_enum_v<T>) {
    if (value.is_number_integer()) {
      // The parser stores non-negative integers as unsigned and negative ones as signed 64-bit, so
      // each is checked in its own type before narrowing: 2147483648 fails, -2147483648 passes.
      if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
          return static_cast<T>(static_cast<std::int32_t>(number));
        }
      } else {
        auto number = value.get<std::int64_t>();
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max()) {
          return static_cast<T>(static_cast<std::int32_t>(number));
        }
      }
      where.Fail("out of range for a 32-bit integer: " + Describe(value));
    }
    where.Fail("expected a 32-bit integer, got " + Describe(value));
  } else if constexpr (std::is_same_v<T, float>) {
    if (value.is_number()) {
      double number = value.get<double>();
      auto result = static_cast<float>(number);
      // A finite number such as 1e39 exceeds the float range and becomes infinite here; infinity
      // is accepted only in its string form below.
      if (std::isinf(result)) where.Fail("out of range for a 32-bit float: " + Describe(value));
      return result;
    }
    // JSON has no number for these, so they arrive as the three strings that AppendFloat writes.
    if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
      if (text == "Infinity") return std::numeric_limits<float>::infinity();
      if (text == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    where.Fail("expected a number, got " + Describe(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    if (value.is_boolean()) return value.get<bool>();
    where.Fail("expected true or false, got " + Describe(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (value.is_string()) return value.get<std::string>();
    where.Fail("expected a string, got " + Describe(value));
  } else {
    return RecordFromJson<T>(value, where);
  }
}

// Members may come in any order. A field the object lacks keeps its default, and a name the schema
// lacks is an error.
template <SchemaRecord Record>
Record RecordFromJson(const json& object, const Location& where) {
  if (!object.is_object()) where.Fail("expected an object, got " + Describe(object));
  Record record{};
  for (const auto& member : object.items()) {
    // Named references, not a structured binding: the lambda below captures them.
    const std::string& name = member.key();
    const json& value = member.value();
    bool known = false;
    ForEachField<Record>([&](const auto& field) {
      // The walk cannot be stopped early, so fields after the match return at once.
      if (known || field.Name != name) return;
      known = true;
      using Field = std::decay_t<decltype(field)>;
      Location at = where.Member(name);
      if constexpr (Field::IsList) {
        if (!value.is_array()) at.Fail("expected an array, got " + Describe(value));
        auto& list = record.*field.Member;
        list.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
          list.push_back(ValueFromJson<typename Field::ElementType>(value[i], at.Element(i)));
        }
      } else {
        record.*field.Member = ValueFromJson<typename Field::ValueType>(value, at);
      }
    });
    if (!known) where.Member(name).Fail(Korvel::Format("unknown field of {0}", RecordSchema<Record>::Name));
  }
  return record;
}

// Dump side: hand-written so floats take the system's shortest text.
void AppendFloat(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "\"NaN\"";
  } else if (std::isinf(value)) {
    out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  } else if (value == 0 && std::signbit(value)) {
    out += "-0.0";  // "-0" would read back as the integer 0
  } else {
    out += Korvel::ToText(value);
  }
}

// Declared ahead because AppendRecord and AppendValue call each other.
template <typename T>
void AppendValue(std::string& out, const T& value);

// Writes the fields in schema order. A row puts each on its own line, two spaces deeper than
// indent; a nested record stays on one line, as in { "a": 1, "b": 2 }.
template <SchemaRecord Record>
void AppendRecord(std::string& out, const Record& record, std::string_view indent, bool inline_) {
  out += '{';
  bool first = true;
  ForEachField<Record>([&](const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    if (!first) out += ',';
    first = false;
    if (inline_) {
      out += ' ';
    } else {
      out += '\n';
      out += indent;
      out += "  ";
    }
    out += '"';
    out += field.Name;
    out += "\": ";
    const auto& value = record.*field.Member;
    if constexpr (Field::IsList) {
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out += ", ";
        AppendValue<typename Field::ElementType>(out, value[i]);
      }
      out += ']';
    } else {
      AppendValue(out, value);
    }
  });
  if (inline_) {
    out += " }";
  } else {
    out += '\n';
    out += indent;
    out += '}';
  }
}

// Enums go out as their integer, so a value without a listed member survives a round trip.
template <typename T>
void AppendValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    out += std::to_string(value);
  } else if constexpr (std::is_enum_v<T>) {
    out += std::to_string(static_cast<std::int32_t>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    AppendFloat(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::string>) {
    // The library adds the quotes and escapes; invalid UTF-8 is replaced rather than raising an
    // error.
    out += json(value).dump(-1, ' ', false, json::error_handler_t::replace);
  } else {
    AppendRecord(out, value, "", true);
  }
}

// The document builder of the JSON library, with two changes. Floats are taken from their
// text as 32-bit floats, so the double it stores is exact for the later conversion to float.
// A member given twice in one object is an error: the library would keep only the last,
// and a table or field listed twice would silently lose rows or values.
class TablesJsonBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  using Base = nlohmann::detail::json_sax_dom_parser<json>;
  using Base::Base;

  bool null() {
    Value();
    return Base::null();
  }
  bool boolean(bool value) {
    Value();
    return Base::boolean(value);
  }
  bool number_integer(number_integer_t value) {
    Value();
    return Base::number_integer(value);
  }
  bool number_unsigned(number_unsigned_t value) {
    Value();
    return Base::number_unsigned(value);
  }
  bool number_float(double value, const std::string& text) {
    Value();
    // Parsing the text straight to float rounds once, where going through double could round
    // twice. If that fails, as for 1e39, the double is kept and ValueFromJson reports the range
    // error.
    float exact = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), exact);
    if (error == std::errc() && end == text.data() + text.size()) value = exact;
    return Base::number_float(value, text);
  }
  bool string(std::string& value) {
    Value();
    return Base::string(value);
  }
  bool start_object(std::size_t size) {
    // Must come before the push: it counts this object in the enclosing array, and afterwards the
    // innermost frame would be the new one.
    Value();
    frames_.push_back({true, {}, {}, 0});
    return Base::start_object(size);
  }
  bool key(std::string& name) {
    Frame& frame = frames_.back();
    if (!frame.keys.insert(name).second) Duplicate(name);
    frame.key = name;
    return Base::key(name);
  }
  bool end_object() {
    frames_.pop_back();
    return Base::end_object();
  }
  bool start_array(std::size_t size) {
    Value();
    frames_.push_back({false, {}, {}, 0});
    return Base::start_array(size);
  }
  bool end_array() {
    frames_.pop_back();
    return Base::end_array();
  }

 private:
  // One open object or array; frames_ holds them from outermost to innermost.
  struct Frame {
    bool object;
    std::unordered_set<std::string> keys;  // members seen so far (objects)
    std::string key;                      // the member being read (objects)
    std::size_t count;                    // elements seen so far (arrays)
  };

  // Called at the start of every value. Only array elements are counted; object members are
  // tracked by key, and the top-level value has no frame.
  void Value() {
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().count;
  }

  // Names the place as the other table errors do: "table Tower, row 2, field Id".
  [[noreturn]] void Duplicate(const std::string& name) const {
    std::string where;
    std::string field;
    // The outermost object's key is the table, an array right under it gives the row, and anything
    // deeper builds the field path. A count already includes the element being read, so the third
    // row, count 3, is reported as row 2.
    for (std::size_t depth = 0; depth < frames_.size(); ++depth) {
      const Frame& frame = frames_[depth];
      const bool last = depth + 1 == frames_.size();
      if (frame.object) {
        // The innermost frame still holds the previous member's key, since the check runs before
        // the new one is recorded.
        const std::string& member = last ? name : frame.key;
        if (depth == 0) {
          where = "table " + member;
        } else {
          field += field.empty() ? member : "." + member;
        }
      } else if (depth == 1 && frames_[0].object) {
        where.append(", row ").append(std::to_string(frame.count - 1));
      } else {
        field.append("[").append(std::to_string(frame.count - 1)).append("]");
      }
    }
    if (where.empty()) where = "the document";  // not shaped as tables at all
    if (!field.empty()) where += ", field " + field;
    throw TableJsonError(where + ": given twice");
  }

  std::vector<Frame> frames_;
};

}  // namespace

// The builder fills document in place, and its true argument makes syntax errors throw. Those and
// the depth error are both rethrown as TableJsonError.
json ParseTablesJson(std::string_view text) {
  json document;
  TablesJsonBuilder builder(document, true);
  try {
    Engine::ReadJson<json>(text, builder);
  } catch (const json::exception& error) {
    throw TableJsonError(error.what());
  } catch (const Engine::JsonDepthError& error) {
    throw TableJsonError(error.what());
  }
  return document;
}

// Adds to whatever tables already holds, in document order. Rows go in as they are converted, so
// those before a failing row are already there when the error is thrown.
void AddTablesFromJson(Config& tables, const json& document) {
  if (!document.is_object()) {
    throw TableJsonError("a table document is an object with one member per table, got " +
                         Describe(document));
  }
  for (const auto& member : document.items()) {
    const std::string& name = member.key();
    const json& rows = member.value();
    bool known = false;
    ForEachTable([&](auto number) {
      using Info = TableInfo<number>;
      if (known || Info::Name != name) return;
      known = true;
      if (!rows.is_array()) {
        throw TableJsonError(Korvel::Format("table {0}: expected an array of rows, got {1}",
                                            name, Describe(rows)));
      }
      for (std::size_t row = 0; row < rows.size(); ++row) {
        Location where{Info::Name, row, {}};
        auto record = RecordFromJson<typename Info::Record>(rows[row], where);
        [[maybe_unused]] std::int32_t key = 0;
        // Taken before the move below, because the duplicate message still needs it once record
        // has been given away.
        if constexpr (Info::Indexed) key = record.*Info::Key;
        try {
          tables.Add(std::move(record));
        } catch (const TableError&) {
          // Only an indexed table refuses a row: its key is already taken.
          if constexpr (Info::Indexed) {
            where.Member(Info::KeyName).Fail("duplicate key " + std::to_string(key));
          }
          throw;
        }
      }
    });
    // Reached when no table matched, so a misspelled name is reported instead of its rows being
    // skipped.
    if (!known) throw TableJsonError(Korvel::Format("unknown table \"{0}\"", name));
  }
}

// Every table gets a member, even an empty one, in the shape AddTablesFromJson expects: table name
// to array of rows.
std::string TablesToJson(const Config& tables) {
  std::string out = "{";
  bool firstTable = true;
  ForEachTable([&](auto number) {
    using Info = TableInfo<number>;
    const auto& list = tables.*Info::List;
    // The comma goes before each table but the first, as JSON allows none after the last.
    out += firstTable ? "\n  \"" : ",\n  \"";
    firstTable = false;
    out += Info::Name;
    out += "\": [";
    for (std::size_t row = 0; row < list.size(); ++row) {
      out += row ? ",\n    " : "\n    ";
      AppendRecord(out, list[row], "    ", false);
    }
    // An empty table closes on the same line, as [].
    out += list.empty() ? "]" : "\n  ]";
  });
  out += "\n}\n";
  return out;
}

}  // namespace table
