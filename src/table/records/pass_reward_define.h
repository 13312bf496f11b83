// The reward for passing a wave of a chapter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row of plain data with the schema that lets generic code walk its columns.
struct PassRewardDefine {
  // Lower case here and in the schema; JSON names are compared exactly, so "Id" would be refused
  // as an unknown field.
  std::int32_t id = 0;
  std::int32_t Chapter = 0;
  std::int32_t Wave = 0;
  std::string Info;
  std::vector<std::int32_t> Items;

  bool operator==(const PassRewardDefine&) const = default;
};

// Items, integers at index 4, gets tag 0x10004.
template <>
struct RecordSchema<PassRewardDefine> {
  static constexpr std::string_view Name = "PassRewardDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "id", &PassRewardDefine::id),
      Field(1, "Chapter", &PassRewardDefine::Chapter),
      Field(2, "Wave", &PassRewardDefine::Wave),
      Field(3, "Info", &PassRewardDefine::Info),
      Field(4, "Items", &PassRewardDefine::Items));
};

}  // namespace table
