// Navigation components, kept as state for the battle and for viewers: an obstacle that
// marks space agents walk around, and an agent that walks. There is no navigation mesh;
// nothing moves by these. The enabled flag is the component's. Main thread only.
#pragma once

#include "engine/component.h"
#include "engine/vector.h"

namespace Engine {

class NavMeshObstacle : public Component {
 public:
  Vector3 center;
  Vector3 size{1, 1, 1};
  bool carving = false;
};

class NavMeshAgent : public Component {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  float speed = 3.5f;
};

}  // namespace Engine
