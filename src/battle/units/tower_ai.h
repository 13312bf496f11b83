// A placed tower. This is the seam the battle field needs (its objects and one step per
// logic frame); targeting and attacks are built on it by the tower behaviour.
// Main thread only.
#pragma once

#include <cstdint>

#include "base/ordered_map.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

namespace Battle {

class TowerAI {
 public:
  virtual ~TowerAI() = default;

  Engine::Ref<Engine::SceneObject> TowerObj;
  Engine::Ref<Engine::SceneObject> RangeObj;
  // World position of the tower's cell, and the cell's (PosX, PosY).
  Engine::Vector3 Pos;
  Engine::Vector2 PosXY;
  // Buff kind (an EnumBuffType value) -> stack count.
  Korvel::OrderedMap<std::int32_t, std::int32_t> BuffIDDic;

  // One logic frame of the tower.
  virtual void UpdateFrameLogic() {}
};

}  // namespace Battle
