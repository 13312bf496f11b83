// Colliders: the shapes that ray casts hit. A collider takes part in ray casts while it is
// enabled on an active object; its object's layer and tag are what masks and tag checks
// read. BoxCollider is a box of `size` around `center`, both in the object's local space,
// so it turns and scales with the object. Nothing moves or collides; only rays test them.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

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

  // The colliders taking part in ray casts, in the order they became active. Joining and
  // leaving it take constant time, whatever its length.
  class ActiveList {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Collider*;
      using difference_type = std::ptrdiff_t;
      using pointer = Collider* const*;
      using reference = Collider*;

      iterator() = default;
      explicit iterator(Collider* at) : at_(at) {}
      Collider* operator*() const { return at_; }
      iterator& operator++() {
        at_ = at_->nextActive_;
        return *this;
      }
      iterator operator++(int) {
        iterator before = *this;
        ++*this;
        return before;
      }
      bool operator==(const iterator&) const = default;

     private:
      Collider* at_ = nullptr;
    };

    iterator begin() const;
    iterator end() const { return iterator(); }
    std::size_t size() const;
    bool empty() const { return size() == 0; }
  };
  static ActiveList Active();

  // The active colliders on one layer, in the order they became active, each with its place
  // in that order (`Sequence`), so a cast over several layers can keep the ties of the whole
  // list. Walk with NextOnLayer.
  static const Collider* FirstOnLayer(int layer);
  const Collider* NextOnLayer() const { return nextOnLayer_; }
  std::uint64_t Sequence() const { return sequence_; }
  // Moves the active colliders of `object` to the list of its layer, which has just changed.
  static void LayerChanged(const SceneObject& object);

  ~Collider() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void JoinActive();
  void LeaveActive();
  void JoinLayer(int layer);
  void LeaveLayer();

  // Links of the active list and of its layer's list; null and `active_` false while not in
  // them.
  Collider* previousActive_ = nullptr;
  Collider* nextActive_ = nullptr;
  Collider* previousOnLayer_ = nullptr;
  Collider* nextOnLayer_ = nullptr;
  std::uint64_t sequence_ = 0;  // grows with every join of the active list
  int listedLayer_ = 0;
  bool active_ = false;
};

class BoxCollider : public Collider {
 public:
  Vector3 center;
  Vector3 size{1, 1, 1};

  std::optional<Intersection> Intersect(const Ray& ray, float maxDistance) const override;
};

}  // namespace Engine
