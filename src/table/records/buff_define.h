// A buff: its effect, how it stacks and how long it lasts.
#pragma once

#include <cstdint>

#include "table/table_enums.h"
#include "table/record_schema.h"

namespace table {

// One row of plain data and the schema that exposes its members to the generic reader, writer and
// JSON code.
struct BuffDefine {
  std::int32_t Id = 0;
  std::int32_t EffectId = 0;
  std::int32_t BuffType = 0;
  // The member shares its enum's name, so the type needs the table:: qualifier to keep one meaning
  // throughout the struct.
  table::AddRule AddRule = table::AddRule::Replace;
  std::int32_t MaxOverlayCount = 0;
  std::int32_t Target = 0;
  float LifeTime = 0.0f;

  bool operator==(const BuffDefine&) const = default;
};

// AddRule has type code Enum (8) at index 3, hence tag 0x80003.
template <>
struct RecordSchema<BuffDefine> {
  static constexpr std::string_view Name = "BuffDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &BuffDefine::Id),
      Field(1, "EffectId", &BuffDefine::EffectId),
      Field(2, "BuffType", &BuffDefine::BuffType),
      Field(3, "AddRule", &BuffDefine::AddRule),
      Field(4, "MaxOverlayCount", &BuffDefine::MaxOverlayCount),
      Field(5, "Target", &BuffDefine::Target),
      Field(6, "LifeTime", &BuffDefine::LifeTime));
};

}  // namespace table
