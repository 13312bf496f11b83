// A visual effect attached to a unit.
#pragma once

#include <cstdint>
#include <string>

#include "table/table_enums.h"
#include "table/record_schema.h"

namespace table {

// One row of plain data, with an enum among its columns, and the schema that generic code walks.
struct EffectDefine {
  std::int32_t Id = 0;
  // Starts at Head, the member with value 0; from JSON any 32-bit integer is accepted, listed in
  // the enum or not.
  table::AttachPos AttachPos = table::AttachPos::Head;
  std::string EffectModel;
  std::int32_t Type = 0;
  float ShowTime = 0.0f;

  bool operator==(const EffectDefine&) const = default;
};

template <>
struct RecordSchema<EffectDefine> {
  static constexpr std::string_view Name = "EffectDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &EffectDefine::Id),
      Field(1, "AttachPos", &EffectDefine::AttachPos),
      Field(2, "EffectModel", &EffectDefine::EffectModel),
      Field(3, "Type", &EffectDefine::Type),
      Field(4, "ShowTime", &EffectDefine::ShowTime));
};

}  // namespace table
