// A hex map: size, cells, doors, paths and camera.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row of plain data, mostly lists, with the schema through which generic code reaches each
// member.
struct MapDefine {
  std::int32_t Id = 0;
  std::int32_t SizeX = 0;
  std::int32_t SizeY = 0;
  // A list of integers despite its name, so JSON must give an array of numbers, not a string. Its
  // length is not checked here against SizeX and SizeY.
  std::vector<std::int32_t> MapStr;
  std::string MapName;
  // The schema uses this same spelling, and JSON names are matched exactly, so any other spelling
  // is refused as an unknown field.
  std::string SenceName;
  std::vector<std::int32_t> StartHex;
  std::vector<std::int32_t> EndHex;
  std::vector<std::int32_t> CameraInfo;
  std::vector<std::string> SpecialHex;
  std::int32_t Wall = 0;
  std::vector<std::string> Door;
  std::vector<std::string> Path1;
  std::vector<std::string> Path2;
  std::vector<std::string> Path3;

  bool operator==(const MapDefine&) const = default;
};

// Path3, a list of strings at index 14, gets tag 0x6000E.
template <>
struct RecordSchema<MapDefine> {
  static constexpr std::string_view Name = "MapDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &MapDefine::Id),
      Field(1, "SizeX", &MapDefine::SizeX),
      Field(2, "SizeY", &MapDefine::SizeY),
      Field(3, "MapStr", &MapDefine::MapStr),
      Field(4, "MapName", &MapDefine::MapName),
      Field(5, "SenceName", &MapDefine::SenceName),
      Field(6, "StartHex", &MapDefine::StartHex),
      Field(7, "EndHex", &MapDefine::EndHex),
      Field(8, "CameraInfo", &MapDefine::CameraInfo),
      Field(9, "SpecialHex", &MapDefine::SpecialHex),
      Field(10, "Wall", &MapDefine::Wall),
      Field(11, "Door", &MapDefine::Door),
      Field(12, "Path1", &MapDefine::Path1),
      Field(13, "Path2", &MapDefine::Path2),
      Field(14, "Path3", &MapDefine::Path3));
};

}  // namespace table
