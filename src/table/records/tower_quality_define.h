// The boards shown for one tower quality.
#pragma once

#include <cstdint>
#include <string>

#include "table/record_schema.h"

namespace table {

// One row of plain data, an integer and four strings, with the schema that generic code walks.
struct TowerQualityDefine {
  std::int32_t Id = 0;
  // This spelling is also the column's name in the schema, so JSON must use it as it stands.
  std::string CordBoard;
  std::string ShowBoard;
  std::string DetailsBoard;
  std::string Name;

  bool operator==(const TowerQualityDefine&) const = default;
};

// Name, a string at index 4, gets tag 0x60004.
template <>
struct RecordSchema<TowerQualityDefine> {
  static constexpr std::string_view Name = "TowerQualityDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &TowerQualityDefine::Id),
      Field(1, "CordBoard", &TowerQualityDefine::CordBoard),
      Field(2, "ShowBoard", &TowerQualityDefine::ShowBoard),
      Field(3, "DetailsBoard", &TowerQualityDefine::DetailsBoard),
      Field(4, "Name", &TowerQualityDefine::Name));
};

}  // namespace table
