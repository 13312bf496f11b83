// An enemy group: the troops a wave sends out together.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/record_schema.h"

namespace table {

struct EnemyGroupDefine {
  std::int32_t Id = 0;
  std::vector<std::string> Troops;

  bool operator==(const EnemyGroupDefine&) const = default;
};

template <>
struct RecordSchema<EnemyGroupDefine> {
  static constexpr std::string_view Name = "EnemyGroupDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &EnemyGroupDefine::Id),
      Field(1, "Troops", &EnemyGroupDefine::Troops));
};

}  // namespace table
