#include "engine/box_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/layer_mask.h"
#include "engine/physics.h"
#include "engine/scene_object.h"

namespace Engine {
namespace {

// The active colliders as doubly linked lists threaded through them, oldest first: one of
// them all, and one per layer, so a cast visits only the layers of its mask.
struct ActiveColliders {
  Collider* first = nullptr;
  Collider* last = nullptr;
  std::size_t count = 0;
  std::uint64_t joins = 0;
  Collider* firstOnLayer[LayerMask::kLayerCount] = {};
  Collider* lastOnLayer[LayerMask::kLayerCount] = {};
};

ActiveColliders& Registry() {
  static ActiveColliders colliders;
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

Collider::ActiveList::iterator Collider::ActiveList::begin() const {
  return iterator(Registry().first);
}

std::size_t Collider::ActiveList::size() const { return Registry().count; }

Collider::ActiveList Collider::Active() { return {}; }

// Leaves the list if it is still in it, so the list never points at a destroyed collider.
Collider::~Collider() { LeaveActive(); }

void Collider::OnEnable() { JoinActive(); }

void Collider::OnDisable() { LeaveActive(); }

const Collider* Collider::FirstOnLayer(int layer) {
  return layer >= 0 && layer < LayerMask::kLayerCount ? Registry().firstOnLayer[layer] : nullptr;
}

void Collider::LayerChanged(const SceneObject& object) {
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    auto* collider = dynamic_cast<Collider*>(&object.ComponentAt(i));
    if (!collider || !collider->active_ || collider->listedLayer_ == object.Layer()) continue;
    collider->LeaveLayer();
    collider->JoinLayer(object.Layer());
  }
}

void Collider::JoinActive() {
  if (active_) return;
  auto& colliders = Registry();
  previousActive_ = colliders.last;
  nextActive_ = nullptr;
  (colliders.last ? colliders.last->nextActive_ : colliders.first) = this;
  colliders.last = this;
  ++colliders.count;
  sequence_ = ++colliders.joins;
  active_ = true;
  JoinLayer(sceneObject().Layer());
}

void Collider::LeaveActive() {
  if (!active_) return;
  auto& colliders = Registry();
  (previousActive_ ? previousActive_->nextActive_ : colliders.first) = nextActive_;
  (nextActive_ ? nextActive_->previousActive_ : colliders.last) = previousActive_;
  previousActive_ = nullptr;
  nextActive_ = nullptr;
  --colliders.count;
  LeaveLayer();
  active_ = false;
}

// Inserts by sequence: at the end for a collider that has just become active, further in for
// one whose object changed layer.
void Collider::JoinLayer(int layer) {
  auto& colliders = Registry();
  listedLayer_ = layer;
  Collider* before = colliders.lastOnLayer[layer];
  while (before && before->sequence_ > sequence_) before = before->previousOnLayer_;
  Collider*& next = before ? before->nextOnLayer_ : colliders.firstOnLayer[layer];
  previousOnLayer_ = before;
  nextOnLayer_ = next;
  (next ? next->previousOnLayer_ : colliders.lastOnLayer[layer]) = this;
  next = this;
}

void Collider::LeaveLayer() {
  auto& colliders = Registry();
  (previousOnLayer_ ? previousOnLayer_->nextOnLayer_ : colliders.firstOnLayer[listedLayer_]) = nextOnLayer_;
  (nextOnLayer_ ? nextOnLayer_->previousOnLayer_ : colliders.lastOnLayer[listedLayer_]) = previousOnLayer_;
  previousOnLayer_ = nullptr;
  nextOnLayer_ = nullptr;
}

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
