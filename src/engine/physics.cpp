/*
 * Answers ray queries by walking the collider lists of the layers named in the mask and
 * intersecting each active collider with the ray. Both queries normalise the direction first and
 * share the same walk; one keeps a running best, the other collects everything and sorts at the
 * end. Since the walk goes layer by layer, the order in which colliders became active has to be
 * recovered from their sequence numbers.
 */
#include "engine/physics.h"

#include <algorithm>
#include <bit>

#include "engine/scene_object.h"

namespace Engine {
namespace {

bool Selected(const Collider& collider, std::int32_t layerMask) {
  return collider.IsActiveAndEnabled() &&
         LayerMask::Contains(layerMask, collider.sceneObject().Layer());
}

// Calls `visit` on every selected collider of the layers in `layerMask`, layer by layer.
template <typename Visit>
void ForEachSelected(std::int32_t layerMask, Visit visit) {
  // Each pass visits the lowest set bit, then clears it: mask 10 (binary 1010) gives layer 1,
  // becomes 8, gives layer 3 and ends at 0. The unsigned type keeps the subtraction defined when
  // the top bit is set.
  for (auto layers = static_cast<std::uint32_t>(layerMask); layers != 0; layers &= layers - 1) {
    const int layer = std::countr_zero(layers);
    for (const Collider* collider = Collider::FirstOnLayer(layer); collider;
         collider = collider->NextOnLayer()) {
      if (Selected(*collider, layerMask)) visit(*collider);
    }
  }
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      std::int32_t layerMask) {
  const Ray ray{origin, direction.Normalized()};
  // Without a direction there is no ray; `hit` is left untouched here and on a miss.
  if (ray.direction == Vector3::zero()) return false;
  // The nearest hit; among equal ones, the collider that became active first, as a walk
  // over the whole active list would choose.
  const Collider* nearest = nullptr;
  Collider::Intersection best;
  ForEachSelected(layerMask, [&](const Collider& collider) {
    const auto intersection = collider.Intersect(ray, maxDistance);
    if (!intersection) return;
    // At equal distance the lower sequence wins whatever the layer order: 7 found first is
    // replaced by 3.
    if (nearest && (intersection->distance > best.distance ||
                    (intersection->distance == best.distance &&
                     collider.Sequence() > nearest->Sequence()))) {
      return;
    }
    nearest = &collider;
    best = *intersection;
  });
  if (!nearest) return false;
  hit.collider = Ref<Collider>(const_cast<Collider*>(nearest));
  hit.point = best.point;
  hit.normal = best.normal;
  hit.distance = best.distance;
  return true;
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            std::int32_t layerMask) {
  std::vector<RaycastHit> hits;
  const Ray ray{origin, direction.Normalized()};
  if (ray.direction == Vector3::zero()) return hits;
  std::vector<std::uint64_t> sequences;
  ForEachSelected(layerMask, [&](const Collider& collider) {
    if (const auto intersection = collider.Intersect(ray, maxDistance)) {
      hits.push_back({Ref<Collider>(const_cast<Collider*>(&collider)), intersection->point,
                      intersection->normal, intersection->distance});
      sequences.push_back(collider.Sequence());
    }
  });
  // Nearest first; equal distances in the order the colliders became active.
  std::vector<std::size_t> order(hits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted instead of hits so that `sequences` stays matched: distances 5, 2, 2 with
  // sequences 1, 9, 4 give the order 2, 1, 0.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (hits[a].distance != hits[b].distance) return hits[a].distance < hits[b].distance;
    return sequences[a] < sequences[b];
  });
  std::vector<RaycastHit> sorted;
  sorted.reserve(hits.size());
  for (const std::size_t i : order) sorted.push_back(std::move(hits[i]));
  return sorted;
}

}  // namespace Engine
