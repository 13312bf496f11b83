// The base of the units that move in logic frames (enemies and bullets): a logic position
// changed only by the logic, the position at the start of the current logic frame, and the
// scene object that shows the unit between the two. Main thread only.
#pragma once

#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

namespace Battle {

// Exactly Vector3::Distance(a, b) <= range, without the square root unless the two are close
// to the limit (the scans and hit tests of many units ask it every frame).
inline bool WithinDistance(Engine::Vector3 a, Engine::Vector3 b, float range) {
  const Engine::Vector3 d = a - b;
  const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
  const float limit = range * range;
  if (range >= 0 && squared < limit * 0.999f) return true;
  if (range >= 0 && squared > limit * 1.001f) return false;
  return Engine::Vector3::Distance(a, b) <= range;
}

class BattleUnit {
 public:
  virtual ~BattleUnit() = default;

  Engine::Ref<Engine::SceneObject> UnitObj;
  Engine::Vector3 LastPosition;
  Engine::Vector3 LogicPosition;
  // Not interpolated, and keeps no previous position.
  bool DoNotMove = false;

  // Whether the unit's object exists and is not on its way out. Destruction is deferred to the
  // end of the rendered frame, so logic that tested only the handle would see a removed
  // object for one more logic frame at low frame rates and not at high ones.
  bool ObjectLive() const {
    const Engine::SceneObject* object = UnitObj.Get();
    return object != nullptr && !object->DestroyRequested();
  }
  // Unless DoNotMove: LastPosition = LogicPosition.
  void RecordLastPos();
  // Unless DoNotMove or the object is gone: the object's local position becomes the
  // interpolation from LastPosition to LogicPosition at `interpolation` clamped to [0, 1].
  void UpdateRenderPosition(float interpolation);
};

}  // namespace Battle
