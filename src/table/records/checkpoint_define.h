// A chapter: its map, waves, pools and rewards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row made of scalars and of integer and string lists, with a schema that lists the same
// members in the same order for generic code to walk.
struct CheckpointDefine {
  std::int32_t Id = 0;
  std::string Name;
  std::int32_t MapId = 0;
  std::string Icon;
  std::int32_t WaveNum = 0;
  std::int32_t MaxLv = 0;
  // Nothing here ties the length of one list to another or to WaveNum, and a list left out of a
  // JSON row stays empty.
  std::vector<std::int32_t> PoolA;
  std::vector<std::int32_t> PoolB;
  std::vector<std::int32_t> PoolC;
  std::vector<std::int32_t> WaveDifficult;
  float WaveGold = 0.0f;
  std::int32_t WaveExp = 0;
  std::int32_t WaveGem = 0;
  std::vector<std::int32_t> PoolBuf;
  std::int32_t CrystalBlood = 0;
  std::int32_t TowerLimit = 0;
  std::int32_t StrengthCost = 0;
  // The JSON code takes each element of these three lists as plain text and does not look inside
  // it.
  std::vector<std::string> WaveItem;
  std::vector<std::string> Items;
  std::vector<std::string> WavePoolBuf;

  bool operator==(const CheckpointDefine&) const = default;
};

template <>
struct RecordSchema<CheckpointDefine> {
  // The record's own name, separate from the column "Name" at index 1.
  static constexpr std::string_view Name = "CheckpointDefine";
  // A list is tagged with the code of its element: PoolA gets 0x10006 and WaveItem, at index 17,
  // gets 0x60011.
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &CheckpointDefine::Id),
      Field(1, "Name", &CheckpointDefine::Name),
      Field(2, "MapId", &CheckpointDefine::MapId),
      Field(3, "Icon", &CheckpointDefine::Icon),
      Field(4, "WaveNum", &CheckpointDefine::WaveNum),
      Field(5, "MaxLv", &CheckpointDefine::MaxLv),
      Field(6, "PoolA", &CheckpointDefine::PoolA),
      Field(7, "PoolB", &CheckpointDefine::PoolB),
      Field(8, "PoolC", &CheckpointDefine::PoolC),
      Field(9, "WaveDifficult", &CheckpointDefine::WaveDifficult),
      Field(10, "WaveGold", &CheckpointDefine::WaveGold),
      Field(11, "WaveExp", &CheckpointDefine::WaveExp),
      Field(12, "WaveGem", &CheckpointDefine::WaveGem),
      Field(13, "PoolBuf", &CheckpointDefine::PoolBuf),
      Field(14, "CrystalBlood", &CheckpointDefine::CrystalBlood),
      Field(15, "TowerLimit", &CheckpointDefine::TowerLimit),
      Field(16, "StrengthCost", &CheckpointDefine::StrengthCost),
      Field(17, "WaveItem", &CheckpointDefine::WaveItem),
      Field(18, "Items", &CheckpointDefine::Items),
      Field(19, "WavePoolBuf", &CheckpointDefine::WavePoolBuf));
};

}  // namespace table
