// Transform: every scene object's place in the hierarchy and in space. It has a parent
// (none for a root of a scene), ordered children, and a local position, rotation and scale
// relative to the parent; world values are derived from the chain of parents on each read.
// Main thread only.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/quaternion.h"
#include "engine/vector.h"

namespace Engine {

class Transform : public Component {
 public:
  Transform() { isTransform_ = true; }

  Transform* Parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: a root of its scene) as the last child. With
  // `worldPositionStays` the world position, rotation and scale are kept; otherwise the local
  // ones. The object joins the parent's scene. Parenting under itself or a descendant, or
  // under an object being destroyed, throws std::invalid_argument.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& Root();

  std::size_t ChildCount() const { return Children().size(); }
  // Throws std::out_of_range for an index past the last child.
  Transform& GetChild(std::size_t index) const;
  const std::vector<Transform*>& Children() const {
    if (gaps_ != 0) CloseGaps();
    return children_;
  }
  // Position among the parent's children (or the scene's roots).
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A descendant by name ("Child") or by path of names ("Panel/Button/Label"), inactive
  // ones included; nullptr when there is none.
  Transform* Find(std::string_view path) const;
  // True when `ancestor` is this transform or one of its parents.
  bool IsChildOf(const Transform& ancestor) const;

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 position) {
    localPosition_ = position;
    placementNoted_ = false;
  }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion rotation) {
    localRotation_ = Quaternion::Normalize(rotation);
    placementNoted_ = false;
  }
  // Sets the local rotation to `rotation` as it is, without the normalization of
  // SetLocalRotation: for a value one of the rotation setters left before (read back from
  // LocalRotation()), to restore exactly those bits.
  void RestoreLocalRotation(Quaternion rotation) {
    localRotation_ = rotation;
    placementNoted_ = false;
  }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 scale) {
    localScale_ = scale;
    placementNoted_ = false;
  }
  // Whether the local values leave what they transform as it is: position (0, 0, 0), no
  // rotation and scale 1, bit for bit (no negative zero).
  bool LocalIsIdentity() const {
    NotePlacementIfChanged();
    return plainPoint_ && !rotationHasNegativeZero_ && localPosition_ == Vector3::zero();
  }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) {
    localRotation_ = Quaternion::Euler(degrees);
    placementNoted_ = false;
  }

  Vector3 Position() const;
  void SetPosition(Vector3 position);
  Quaternion Rotation() const { return parent_ ? ComposedRotation() : localRotation_; }
  void SetRotation(Quaternion rotation);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  // The world scale, ignoring the skew that rotated non-uniform parents would add.
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::forward(); }
  Vector3 Right() const { return Rotation() * Vector3::right(); }
  Vector3 Up() const { return Rotation() * Vector3::up(); }

  // Local space to world space and back.
  Vector3 TransformPoint(Vector3 point) const;
  Vector3 InverseTransformPoint(Vector3 point) const;
  Vector3 TransformDirection(Vector3 direction) const { return Rotation() * direction; }
  Vector3 InverseTransformDirection(Vector3 direction) const;

  // Moves by `offset` in world space.
  void Translate(Vector3 offset) { SetPosition(Position() + offset); }
  // Rotates by Euler angles in local space.
  void Rotate(Vector3 degrees) { SetLocalRotation(localRotation_ * Quaternion::Euler(degrees)); }
  // Turns so that forward points at `target`.
  void LookAt(Vector3 target, Vector3 up = Vector3::up());

 protected:
  // A transform goes with its scene object; destroying it alone is refused with an error.
  void DestroyNow() override;
  // Copies place and hierarchy from the transform this one replaces.
  void TakeOver(Transform& previous);

 private:
  friend class SceneObject;
  friend struct detail::Lifecycle;

  // A child leaves its parent in constant time, however many siblings it has: its place in
  // children_ becomes a gap, and the gaps close, in order, when the list is next read.
  void AddChild(Transform& child);
  void RemoveChild(Transform& child);
  void CloseGaps() const;
  // Rotation() of a transform with a parent: the parent's rotation composed with the local one.
  Quaternion ComposedRotation() const;
  // Notes which shortcuts of the transform formulas the local values allow. Every write of
  // them clears placementNoted_; the formulas note them again when they need them, which
  // happens mostly for parents, whose values rarely change.
  void NotePlacement() const;
  void NotePlacementIfChanged() const {
    if (!placementNoted_) NotePlacement();
  }

  Transform* parent_ = nullptr;
  mutable std::vector<Transform*> children_;  // with `gaps_` null entries
  mutable std::size_t gaps_ = 0;
  // The place of this transform in its parent's children_ (gaps counted).
  mutable std::size_t childSlot_ = 0;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  // Facts of the local values, as NotePlacement last found them.
  mutable bool placementNoted_ = true;
  mutable bool unrotatedUnitScale_ = true;  // no rotation, scale 1
  mutable bool plainPoint_ = true;          // that, and no negative zero in the position
  mutable bool rotationHasNegativeZero_ = false;
};

}  // namespace Engine

#include "engine/scene_object.h"
