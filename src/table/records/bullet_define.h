// A bullet: its flight pattern and parameters, model and explosion.
#pragma once

#include <cstdint>
#include <string>

#include "table/table_enums.h"
#include "table/records/bullet_param.h"
#include "table/record_schema.h"

namespace table {

// One row combining scalars, an enum and a nested record; generic code walks the members through
// the schema and steps into BulletParam through that record's own schema.
struct BulletDefine {
  std::int32_t Id = 0;
  table::BulletType BulletType = table::BulletType::None;
  std::string BulletModel;
  // Held by value, so a JSON row without this member still has a BulletParam, with all its floats
  // at 0.
  table::BulletParam BulletParam{};
  std::int32_t AttackType = 0;
  std::string Model;
  std::int32_t EffectId = 0;
  float ExplosionRange = 0.0f;

  bool operator==(const BulletDefine&) const = default;
};

// BulletParam gets type code Struct (9); at index 3 its tag is 0x90003.
template <>
struct RecordSchema<BulletDefine> {
  static constexpr std::string_view Name = "BulletDefine";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Id", &BulletDefine::Id),
      Field(1, "BulletType", &BulletDefine::BulletType),
      Field(2, "BulletModel", &BulletDefine::BulletModel),
      Field(3, "BulletParam", &BulletDefine::BulletParam),
      Field(4, "AttackType", &BulletDefine::AttackType),
      Field(5, "Model", &BulletDefine::Model),
      Field(6, "EffectId", &BulletDefine::EffectId),
      Field(7, "ExplosionRange", &BulletDefine::ExplosionRange));
};

}  // namespace table
