// Reading and writing whole records through their schema. A reader dispatches each pair on
// its tag: a known tag stores its value (lists append, a repeated scalar keeps the last),
// an unknown tag is skipped as four bytes, as the format has no generic way to skip a value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "table/record_schema.h"
#include "table/table_reader.h"
#include "table/table_writer.h"

namespace table {

template <SchemaRecord Record>
void ReadRecordFields(TableReader& reader, Record& record);
template <SchemaRecord Record>
void WriteRecordFields(TableWriter& writer, const Record& record);

namespace detail {

template <typename T>
T ReadValue(TableReader& reader) {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return reader.ReadInt32();
  } else if constexpr (std::is_same_v<T, float>) {
    return reader.ReadFloat();
  } else if constexpr (std::is_same_v<T, bool>) {
    return reader.ReadBool();
  } else if constexpr (std::is_same_v<T, std::string>) {
    return reader.ReadString();
  } else if constexpr (std::is_enum_v<T>) {
    return reader.ReadEnum<T>();
  } else {
    return reader.ReadRecord<T>([](TableReader& nested, T& value) { ReadRecordFields(nested, value); });
  }
}

template <typename T>
void WriteValue(TableWriter& writer, const T& value) {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    writer.WriteInt32(value);
  } else if constexpr (std::is_same_v<T, float>) {
    writer.WriteFloat(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.WriteBool(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    writer.WriteString(value);
  } else if constexpr (std::is_enum_v<T>) {
    writer.WriteEnum(value);
  } else {
    writer.WriteRecord([&](TableWriter& nested) { WriteRecordFields(nested, value); });
  }
}

template <typename Record>
using FieldReader = void (*)(TableReader&, Record&);

// Per record type: the tag of each field index and the function that reads its value.
template <typename Record>
struct FieldDispatch {
  std::array<std::int32_t, kFieldCount<Record>> tags;
  std::array<FieldReader<Record>, kFieldCount<Record>> readers;
};

template <typename Record, std::size_t I>
void ReadField(TableReader& reader, Record& record) {
  constexpr auto field = std::get<I>(RecordSchema<Record>::Fields);
  using Field = std::decay_t<decltype(field)>;
  if constexpr (Field::IsList) {
    (record.*field.Member).push_back(ReadValue<typename Field::ElementType>(reader));
  } else {
    record.*field.Member = ReadValue<typename Field::ValueType>(reader);
  }
}

template <typename Record, std::size_t... I>
constexpr FieldDispatch<Record> MakeDispatch(std::index_sequence<I...>) {
  return {{std::get<I>(RecordSchema<Record>::Fields).Tag()...}, {&ReadField<Record, I>...}};
}

}  // namespace detail

template <SchemaRecord Record>
void ReadRecordFields(TableReader& reader, Record& record) {
  static_assert(FieldIndexesInOrder<Record>(), "schema fields must be listed by field index");
  static constexpr auto dispatch =
      detail::MakeDispatch<Record>(std::make_index_sequence<kFieldCount<Record>>{});
  for (std::int32_t tag = reader.ReadTag(); tag != kEndTag; tag = reader.ReadTag()) {
    auto index = static_cast<std::size_t>(tag & 0xFFFF);
    if (index < dispatch.tags.size() && dispatch.tags[index] == tag) {
      dispatch.readers[index](reader, record);
    }
  }
}

// Every scalar field is written, defaults included; a list writes one pair per element.
template <SchemaRecord Record>
void WriteRecordFields(TableWriter& writer, const Record& record) {
  ForEachField<Record>([&](const auto& field) {
    using Field = std::decay_t<decltype(field)>;
    const auto& value = record.*field.Member;
    if constexpr (Field::IsList) {
      for (const auto& element : value) {
        writer.WriteTag(field.Tag());
        detail::WriteValue<typename Field::ElementType>(writer, element);
      }
    } else {
      writer.WriteTag(field.Tag());
      detail::WriteValue(writer, value);
    }
  });
}

}  // namespace table
