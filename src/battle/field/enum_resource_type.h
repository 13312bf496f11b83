// The kinds of item that drops show, as ItemDefine.Type numbers them: crystals and gold fly
// to the crystal as coins, towers and materials fly through the UI as icons.
#pragma once

#include <cstdint>

namespace Battle {

enum class EnumResourceType : std::int32_t {
  Crystal = 1,
  Gold = 2,
  Blood = 3,
  Box = 4,
  Tower = 5,
  Meterial = 6,
};

}  // namespace Battle
