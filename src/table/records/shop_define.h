// A shop offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/table_enums.h"
#include "table/record_schema.h"

namespace table {

// One row of plain data, with an enum column, and the schema that carries its members to the
// generic code.
struct ShopDefine {
  std::int32_t id = 0;
  // Starts at None, which is 0. The type is qualified because the member has the same name as its
  // enum.
  table::GoodsType GoodsType = table::GoodsType::None;
  std::string Icon;
  std::string Name;
  std::string Info;
  // A plain integer, unlike GoodsType, so its tag has code 1 (0x10005) where GoodsType has code 8
  // (0x80001).
  std::int32_t PriceType = 0;
  std::int32_t PriceValue = 0;
  std::vector<std::int32_t> Items;
  std::int32_t RefreshTime = 0;

  bool operator==(const ShopDefine&) const = default;
};

template <>
struct RecordSchema<ShopDefine> {
  static constexpr std::string_view Name = "ShopDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "id", &ShopDefine::id),
      Field(1, "GoodsType", &ShopDefine::GoodsType),
      Field(2, "Icon", &ShopDefine::Icon),
      Field(3, "Name", &ShopDefine::Name),
      Field(4, "Info", &ShopDefine::Info),
      Field(5, "PriceType", &ShopDefine::PriceType),
      Field(6, "PriceValue", &ShopDefine::PriceValue),
      Field(7, "Items", &ShopDefine::Items),
      Field(8, "RefreshTime", &ShopDefine::RefreshTime));
};

}  // namespace table
