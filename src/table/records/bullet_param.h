// Flight parameters of a bullet; nested in BulletDefine, no table of its own.
#pragma once


#include "table/record_schema.h"

namespace table {

struct BulletParam {
  float Angle = 0.0f;
  float Speed = 0.0f;
  float JumpCount = 0.0f;
  float R = 0.0f;
  float Delay = 0.0f;
  float FlyDist = 0.0f;

  bool operator==(const BulletParam&) const = default;
};

template <>
struct RecordSchema<BulletParam> {
  static constexpr std::string_view Name = "BulletParam";
  static constexpr auto Fields = std::make_tuple(
      Field(0, "Angle", &BulletParam::Angle),
      Field(1, "Speed", &BulletParam::Speed),
      Field(2, "JumpCount", &BulletParam::JumpCount),
      Field(3, "R", &BulletParam::R),
      Field(4, "Delay", &BulletParam::Delay),
      Field(5, "FlyDist", &BulletParam::FlyDist));
};

}  // namespace table
