// The effect and sound a bullet shows where it hits.
#pragma once

#include <cstdint>
#include <string>

#include "table/record_schema.h"

namespace table {

// One row of plain data with the schema that generic code uses to read, write and dump it.
struct BulletEffectDefine {
  std::int32_t Id = 0;
  std::string EffectModel;
  float ShowTime = 0.0f;
  std::string SoundEffect;

  bool operator==(const BulletEffectDefine&) const = default;
};

// ShowTime is a Float (code 5) at index 2, so its tag is 0x50002; the two strings have code 6.
template <>
struct RecordSchema<BulletEffectDefine> {
  static constexpr std::string_view Name = "BulletEffectDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &BulletEffectDefine::Id),
      Field(1, "EffectModel", &BulletEffectDefine::EffectModel),
      Field(2, "ShowTime", &BulletEffectDefine::ShowTime),
      Field(3, "SoundEffect", &BulletEffectDefine::SoundEffect));
};

}  // namespace table
