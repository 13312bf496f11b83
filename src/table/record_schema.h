// The one description of each record's fields: name, field index and member, from which the
// tag's type code follows. The reader, the writer and the JSON build and dump all walk it.
// Each record header specializes RecordSchema<Record> with `Name` and a tuple `Fields`
// listing every field in field-index order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "table/table_format.h"

namespace table {

template <typename Record>
struct RecordSchema;

template <typename T>
concept SchemaRecord = requires { RecordSchema<T>::Fields; };

template <typename T>
struct ListTraits {
  static constexpr bool IsList = false;
  using Element = T;
};
template <typename T>
struct ListTraits<std::vector<T>> {
  static constexpr bool IsList = true;
  using Element = T;
};

// The type code stored for a value of type T (for a list, T is its element).
template <typename T>
constexpr TableFieldType TypeCodeOf() {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return TableFieldType::Int32;
  } else if constexpr (std::is_same_v<T, float>) {
    return TableFieldType::Float;
  } else if constexpr (std::is_same_v<T, bool>) {
    return TableFieldType::Bool;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return TableFieldType::String;
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(std::is_same_v<std::underlying_type_t<T>, std::int32_t>);
    return TableFieldType::Enum;
  } else {
    static_assert(SchemaRecord<T>, "a field is a number, bool, string, enum, record or list");
    return TableFieldType::Struct;
  }
}

template <typename Record, typename Value>
struct FieldDef {
  using RecordType = Record;
  using ValueType = Value;
  using ElementType = typename ListTraits<Value>::Element;
  static constexpr bool IsList = ListTraits<Value>::IsList;
  static constexpr TableFieldType Type = TypeCodeOf<ElementType>();

  std::uint16_t Index;
  std::string_view Name;
  Value Record::*Member;

  constexpr std::int32_t Tag() const { return MakeTag(Type, Index); }
};

template <typename Record, typename Value>
constexpr FieldDef<Record, Value> Field(std::uint16_t index, std::string_view name,
                                        Value Record::*member) {
  return {index, name, member};
}

template <SchemaRecord Record>
inline constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::decay_t<decltype(RecordSchema<Record>::Fields)>>;

// Calls fn(field) for every field of Record in field-index order.
template <SchemaRecord Record, typename Fn>
constexpr void ForEachField(Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field), ...); }, RecordSchema<Record>::Fields);
}

// Field indexes are the fields' positions: the tuple must list them 0, 1, 2, ...
template <SchemaRecord Record>
constexpr bool FieldIndexesInOrder() {
  std::size_t position = 0;
  bool ordered = true;
  ForEachField<Record>([&](const auto& field) { ordered = ordered && field.Index == position++; });
  return ordered;
}

}  // namespace table
