// An item that drops in battle or opens as a box; keyed by Type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row of plain data whose schema gives generic code the name, index and member of each column.
struct ItemDefine {
  std::int32_t Type = 0;
  std::string Kind;
  bool Random = false;
  std::string Name;
  std::string Icon;
  std::string Info;
  std::int32_t TowerID = 0;
  std::int32_t Quality = 0;
  // Both lists may be empty or differ in length; the JSON code checks only that each element is a
  // 32-bit integer.
  std::vector<std::int32_t> BoxParams;
  std::vector<std::int32_t> BoxFix;

  bool operator==(const ItemDefine&) const = default;
};

// Random is a Bool (code 7) at index 2, tag 0x70002, while BoxFix takes its element's code, giving
// 0x10009.
template <>
struct RecordSchema<ItemDefine> {
  static constexpr std::string_view Name = "ItemDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Type", &ItemDefine::Type),
      Field(1, "Kind", &ItemDefine::Kind),
      Field(2, "Random", &ItemDefine::Random),
      Field(3, "Name", &ItemDefine::Name),
      Field(4, "Icon", &ItemDefine::Icon),
      Field(5, "Info", &ItemDefine::Info),
      Field(6, "TowerID", &ItemDefine::TowerID),
      Field(7, "Quality", &ItemDefine::Quality),
      Field(8, "BoxParams", &ItemDefine::BoxParams),
      Field(9, "BoxFix", &ItemDefine::BoxFix));
};

}  // namespace table
