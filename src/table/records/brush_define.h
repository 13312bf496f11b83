// A terrain brush: what a map cell painted with it allows, and what breaking it yields.
#pragma once

#include <cstdint>
#include <string>

#include "table/record_schema.h"

namespace table {

// One row of plain data, paired with a schema that lets generic code walk its columns by name,
// index and member. Each member has a default (zero, false or empty), and a column left out of a
// JSON row keeps it.
struct BrushDefine {
  std::int32_t id = 0;
  std::int32_t BrushType = 0;
  bool CanPut = false;
  bool CanWalk = false;
  bool Random = false;
  std::int32_t CaskBlood = 0;
  std::int32_t GetItem = 0;
  std::int32_t GetNumber = 0;
  std::int32_t WaveAppear = 0;
  std::string Model;
  std::string Effect;

  bool operator==(const BrushDefine&) const = default;
};

// A column's tag joins its type code and index: Effect, a string (code 6) at index 10, gets
// 0x6000A.
template <>
struct RecordSchema<BrushDefine> {
  static constexpr std::string_view Name = "BrushDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "id", &BrushDefine::id),
      Field(1, "BrushType", &BrushDefine::BrushType),
      Field(2, "CanPut", &BrushDefine::CanPut),
      Field(3, "CanWalk", &BrushDefine::CanWalk),
      Field(4, "Random", &BrushDefine::Random),
      Field(5, "CaskBlood", &BrushDefine::CaskBlood),
      Field(6, "GetItem", &BrushDefine::GetItem),
      Field(7, "GetNumber", &BrushDefine::GetNumber),
      Field(8, "WaveAppear", &BrushDefine::WaveAppear),
      Field(9, "Model", &BrushDefine::Model),
      Field(10, "Effect", &BrushDefine::Effect));
};

}  // namespace table
