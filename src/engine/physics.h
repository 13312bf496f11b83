// Ray casts against the active colliders, filtered by a layer mask. Rays start at `origin`
// and run along `direction` (normalised here) for at most `maxDistance`; a ray that starts
// inside a box does not hit that box. Ties in distance go to the collider that became active
// first. Queries allocate nothing except the list of RaycastAll. Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/box_collider.h"
#include "engine/layer_mask.h"
#include "engine/ref.h"
#include "engine/vector.h"

namespace Engine {

struct Ray {
  Vector3 origin;
  Vector3 direction{0, 0, 1};

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
  Ref<Collider> collider;
  Vector3 point;
  Vector3 normal;
  float distance = 0;

  // The hit collider's transform; reaching it on an empty hit throws.
  Transform& transform() const { return collider->transform(); }
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit, or false.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                      float maxDistance = kInfinity,
                      std::int32_t layerMask = LayerMask::kAllLayers);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      std::int32_t layerMask = LayerMask::kAllLayers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
  }
  // Every hit, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                            float maxDistance = kInfinity,
                                            std::int32_t layerMask = LayerMask::kAllLayers);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            std::int32_t layerMask = LayerMask::kAllLayers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask);
  }
};

}  // namespace Engine
