// The enumerations of the table schema, stored in the file as 32-bit integers. A file may
// hold any 32-bit value for them; only the members listed here have a meaning.
#pragma once

#include <cstdint>

namespace table {

enum class AddRule : std::int32_t { Replace = 0, Overlay = 1, ResetTime = 2 };

enum class BulletType : std::int32_t {
  None = 0,
  EmptyBullet = 1,
  Trace = 2,
  PointParabola = 3,
  TrackParabola = 4,
  LightningChain = 5,
  Spring = 6,
  Linear = 7,
  TracePath = 8,
  Line = 9,
};

enum class AttachPos : std::int32_t { Head = 0, Foot = 1, Center = 2, Rotate = 3 };

// Part of the schema; no record field has this type.
enum class MoveType : std::int32_t { Ground = 0, Fly = 1 };

enum class GoodsType : std::int32_t { None = 0, CommonGoods = 1, FirstRecharge = 2, MonthlyCard = 3 };

}  // namespace table
