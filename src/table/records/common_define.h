// Constants of the whole game; the first row is the one in use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

// One row of game-wide lists and numbers with its schema; it has no id column, and its members are
// reached by generic code through the field tuple.
struct CommonDefine {
  std::vector<std::string> AssetsEffect;
  std::vector<std::int32_t> CrystalUpgrade;
  std::vector<std::string> TowerTargetFlagIcon;
  std::int32_t StrengthMax = 0;
  std::int32_t StrengthRefreshTime = 0;
  std::vector<std::int32_t> DefaultTowers;
  std::int32_t WaveAttackTowers = 0;

  bool operator==(const CommonDefine&) const = default;
};

// The tag does not show that a column is a list: AssetsEffect (0x60000) looks like a string and
// CrystalUpgrade (0x10001) like an integer, so the member's type decides how values are taken.
template <>
struct RecordSchema<CommonDefine> {
  static constexpr std::string_view Name = "CommonDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "AssetsEffect", &CommonDefine::AssetsEffect),
      Field(1, "CrystalUpgrade", &CommonDefine::CrystalUpgrade),
      Field(2, "TowerTargetFlagIcon", &CommonDefine::TowerTargetFlagIcon),
      Field(3, "StrengthMax", &CommonDefine::StrengthMax),
      Field(4, "StrengthRefreshTime", &CommonDefine::StrengthRefreshTime),
      Field(5, "DefaultTowers", &CommonDefine::DefaultTowers),
      Field(6, "WaveAttackTowers", &CommonDefine::WaveAttackTowers));
};

}  // namespace table
