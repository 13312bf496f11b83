#include "engine/box_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/scene_object.h"

namespace Engine {
namespace {

std::vector<Collider*>& Registry() {
  static std::vector<Collider*> colliders;
  return colliders;
}

// Slab test of a ray against an axis-aligned box in the box's own space. Returns the entry
// distance and the axis (0..2) and side (-1, +1) of the entry face.
bool IntersectBox(Vector3 origin, Vector3 direction, Vector3 minimum, Vector3 maximum,
                  float& entry, int& axis, float& side) {
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {minimum.x, minimum.y, minimum.z};
  const float hi[3] = {maximum.x, maximum.y, maximum.z};
  float tNear = -std::numeric_limits<float>::infinity();
  float tFar = std::numeric_limits<float>::infinity();
  axis = -1;
  side = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i];
    float t2 = (hi[i] - o[i]) / d[i];
    float faceSide = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      faceSide = 1.0f;
    }
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      side = faceSide;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  // A ray starting inside (or behind) the box does not hit it.
  if (axis < 0 || tNear < 0.0f) return false;
  entry = tNear;
  return true;
}

}  // namespace

const std::vector<Collider*>& Collider::Active() { return Registry(); }

void Collider::OnEnable() {
  auto& colliders = Registry();
  if (std::find(colliders.begin(), colliders.end(), this) == colliders.end()) {
    colliders.push_back(this);
  }
}

void Collider::OnDisable() { std::erase(Registry(), this); }

std::optional<Collider::Intersection> BoxCollider::Intersect(const Ray& ray,
                                                             float maxDistance) const {
  const Transform& place = transform();
  // Work in the box's local space; a point at distance t along the world ray maps to the
  // point at the same t along the mapped ray, so distances carry over unchanged.
  const Vector3 localOrigin = place.InverseTransformPoint(ray.origin);
  const Vector3 localDirection =
      place.InverseTransformPoint(ray.origin + ray.direction) - localOrigin;
  const Vector3 half = size * 0.5f;
  const Vector3 extent{std::abs(half.x), std::abs(half.y), std::abs(half.z)};
  float entry = 0;
  int axis = 0;
  float side = 0;
  if (!IntersectBox(localOrigin, localDirection, center - extent, center + extent, entry, axis,
                    side)) {
    return std::nullopt;
  }
  if (entry > maxDistance) return std::nullopt;
  Vector3 localNormal;
  (axis == 0 ? localNormal.x : axis == 1 ? localNormal.y : localNormal.z) = side;
  Intersection hit;
  hit.distance = entry;
  hit.point = ray.GetPoint(entry);
  hit.normal = place.TransformDirection(localNormal).Normalized();
  return hit;
}

}  // namespace Engine
