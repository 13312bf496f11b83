// One enemy route of a map: which MapDefine path it is, which chapter pool feeds it, the
// side enemies enter from, and its cells from the entry to the crystal.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/vector.h"

struct RouteInfo {
  // 1, 2 or 3: MapDefine.Path1, Path2 or Path3.
  std::int32_t PathId = 0;
  // 1 = PoolA, 2 = PoolB, any other = PoolC; always equal to PathId.
  std::int32_t EnemyPoolId = 0;
  // 1 left, 2 top, 3 right.
  std::int32_t PathDir = 0;
  // Cells as (PosX, PosY).
  std::vector<Engine::Vector2> Path;
};
