// Colliders: the shapes that ray casts hit. A collider takes part in ray casts while it is
// enabled on an active object; its object's layer and tag are what masks and tag checks
// read. BoxCollider is a box of `size` around `center`, both in the object's local space,
// so it turns and scales with the object. Nothing moves or collides; only rays test them.
// Main thread only.
#pragma once

#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/vector.h"

namespace Engine {

struct Ray;

class Collider : public Component {
 public:
  // The distance along `ray` (direction of any length; distance in units of it) at which it
  // enters the shape, and the outward normal there, when it does within [0, maxDistance].
  struct Intersection {
    float distance = 0;
    Vector3 point;
    Vector3 normal;
  };
  virtual std::optional<Intersection> Intersect(const Ray& ray, float maxDistance) const = 0;

  // Colliders taking part in ray casts, in the order they became active.
  static const std::vector<Collider*>& Active();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class BoxCollider : public Collider {
 public:
  Vector3 center;
  Vector3 size{1, 1, 1};

  std::optional<Intersection> Intersect(const Ray& ray, float maxDistance) const override;
};

}  // namespace Engine
