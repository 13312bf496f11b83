#include "engine/physics.h"

#include <algorithm>

#include "engine/scene_object.h"

namespace Engine {
namespace {

bool Selected(const Collider& collider, std::int32_t layerMask) {
  return collider.IsActiveAndEnabled() &&
         LayerMask::Contains(layerMask, collider.sceneObject().Layer());
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      std::int32_t layerMask) {
  const Ray ray{origin, direction.Normalized()};
  if (ray.direction == Vector3::zero()) return false;
  bool found = false;
  for (const Collider* collider : Collider::Active()) {
    if (!Selected(*collider, layerMask)) continue;
    const auto intersection = collider->Intersect(ray, maxDistance);
    if (!intersection || (found && intersection->distance >= hit.distance)) continue;
    hit.collider = Ref<Collider>(const_cast<Collider*>(collider));
    hit.point = intersection->point;
    hit.normal = intersection->normal;
    hit.distance = intersection->distance;
    found = true;
  }
  return found;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::int32_t layerMask) {
  std::vector<RaycastHit> hits;
  const Ray ray{origin, direction.Normalized()};
  if (ray.direction == Vector3::zero()) return hits;
  for (const Collider* collider : Collider::Active()) {
    if (!Selected(*collider, layerMask)) continue;
    if (const auto intersection = collider->Intersect(ray, maxDistance)) {
      hits.push_back({Ref<Collider>(const_cast<Collider*>(collider)), intersection->point,
                      intersection->normal, intersection->distance});
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    return a.distance < b.distance;
  });
  return hits;
}

}  // namespace Engine
