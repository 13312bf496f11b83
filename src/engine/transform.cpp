/*
 * Keeps each object's local position, rotation and scale and its place in the hierarchy, and
 * derives world values by walking up the parents. Points are carried up by TransformPoint and back
 * down by InverseTransformPoint, with shortcuts for unrotated, unscaled transforms. A child knows
 * its slot in the parent's list; removal leaves a gap there that is closed later, so code that
 * uses slots as sibling positions calls Children() first. Objects without a parent are listed in
 * their scene's roots instead.
 */
#include "engine/transform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "base/text.h"
#include "engine/console.h"
#include "engine/world.h"

namespace Engine {
namespace {

// A zero scale has no inverse; that axis becomes 0 rather than infinity or NaN.
float SafeDivide(float value, float by) { return by == 0 ? 0 : value / by; }

Vector3 DivideScale(Vector3 value, Vector3 by) {
  return {SafeDivide(value.x, by.x), SafeDivide(value.y, by.y), SafeDivide(value.z, by.z)};
}

// Most transforms neither rotate nor scale. For them the general formulas below reduce to a
// sum or a copy with the very same result (the zero products they add change nothing), as
// long as no negative zero is involved, whose sign those products could flip; such values
// take the general way.
// These checks read the bits, without branches: a float is ±0 when all but its sign bit are 0,
// -0 when only its sign bit is set, and 1 at exactly one pattern.
std::uint32_t BitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }
constexpr std::uint32_t kSignBit = 0x80000000u;
constexpr std::uint32_t kOneBits = 0x3f800000u;
bool Unrotated(Quaternion q) {
  return (((BitsOf(q.x) | BitsOf(q.y) | BitsOf(q.z)) & ~kSignBit) == 0) & (BitsOf(q.w) == kOneBits);
}
bool UnitScale(Vector3 scale) {
  return (BitsOf(scale.x) == kOneBits) & (BitsOf(scale.y) == kOneBits) & (BitsOf(scale.z) == kOneBits);
}
bool NegativeZero(float value) { return BitsOf(value) == kSignBit; }
bool HasNegativeZero(Vector3 v) { return NegativeZero(v.x) | NegativeZero(v.y) | NegativeZero(v.z); }
bool HasNegativeZero(Quaternion q) {
  return NegativeZero(q.x) | NegativeZero(q.y) | NegativeZero(q.z) | NegativeZero(q.w);
}

// `parent` * `local`, for a parent rotation and a local one.
Quaternion Compose(Quaternion parent, Quaternion local) {
  return Unrotated(parent) && !HasNegativeZero(local) ? local : parent * local;
}

// The same, for a local rotation whose negative zeros are known.
Quaternion Compose(Quaternion parent, Quaternion local, bool localHasNegativeZero) {
  return Unrotated(parent) && !localHasNegativeZero ? local : parent * local;
}

}  // namespace

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  SceneObject& object = sceneObject();
  if (object.destroying_) {
    throw std::invalid_argument("SetParent: the object is being destroyed");
  }
  if (parent) {
    // IsChildOf counts the transform itself, so this also catches parent == this. The checks all
    // come before the first change, and a throw leaves the hierarchy as it was.
    if (parent->IsChildOf(*this)) {
      throw std::invalid_argument(Korvel::Format(
          "SetParent: '{0}' cannot become a child of itself or of its own descendant", Name()));
    }
    if (parent->sceneObject().destroying_) {
      throw std::invalid_argument("SetParent: the new parent is being destroyed");
    }
  }
  // Read before relinking, because these walk the old parent_ chain.
  const Vector3 worldPosition = Position();
  const Quaternion worldRotation = Rotation();
  const Vector3 worldScale = LossyScale();

  if (parent_) {
    parent_->RemoveChild(*this);
  } else {
    detail::Lifecycle::RemoveFromRoots(object);
  }
  parent_ = parent;
  if (parent_) {
    parent_->AddChild(*this);
    Scene& scene = parent_->sceneObject().scene();
    if (&scene != &object.scene()) detail::Lifecycle::MoveTreeToScene(object, scene);
  } else {
    detail::Lifecycle::AddToScene(object, object.scene());
  }

  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    // A world scale of 2 under a parent scaled by 4 becomes a local 0.5. The field is written
    // directly, so the noted placement is cleared by hand below.
    localScale_ = parent_ ? DivideScale(worldScale, parent_->LossyScale()) : worldScale;
    placementNoted_ = false;
  }
  detail::Lifecycle::RefreshTree(object);
}

Transform& Transform::Root() {
  Transform* at = this;
  while (at->parent_) at = at->parent_;
  return *at;
}

void Transform::AddChild(Transform& child) {
  child.childSlot_ = children_.size();
  children_.push_back(&child);
}

void Transform::RemoveChild(Transform& child) {
  // Leaves an empty slot instead of erasing, so removal takes constant time and the siblings'
  // childSlot_ values stay valid.
  children_[child.childSlot_] = nullptr;
  ++gaps_;
}

// Moves the remaining children forward in order and renumbers them: [A, null, C] becomes [A, C],
// with C going from slot 2 to 1.
void Transform::CloseGaps() const {
  std::size_t kept = 0;
  for (Transform* child : children_) {
    if (child == nullptr) continue;
    child->childSlot_ = kept;
    children_[kept++] = child;
  }
  children_.resize(kept);
  gaps_ = 0;
}

Transform& Transform::GetChild(std::size_t index) const {
  // Called for its effect: the index must count children, not gaps, and the entry is dereferenced
  // below.
  Children();
  if (index >= children_.size()) {
    throw std::out_of_range(Korvel::Format("child index {0} is out of range ({1} children)",
                                           index, children_.size()));
  }
  return *children_[index];
}

std::size_t Transform::GetSiblingIndex() const {
  if (parent_) {
    parent_->Children();
    return childSlot_;
  }
  // Roots have no slot of their own, so their index is found by a linear search.
  const auto& roots = sceneObject().scene().roots_;
  return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), &sceneObject()) - roots.begin());
}

namespace {

template <typename T>
void MoveTo(std::vector<T*>& list, T* item, std::size_t index) {
  // An item not in the list changes nothing. The index applies after the removal, and one too
  // large means the end, which is how SetAsLastSibling's largest value works.
  auto found = std::find(list.begin(), list.end(), item);
  if (found == list.end()) return;
  list.erase(found);
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), item);
}

}  // namespace

void Transform::SetSiblingIndex(std::size_t index) {
  if (parent_) {
    auto& siblings = parent_->children_;
    parent_->Children();
    // Read only after Children(), which may renumber the slots. The list holds at least this
    // transform, so size() - 1 below cannot wrap.
    const std::size_t from = childSlot_;
    index = std::min(index, siblings.size() - 1);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), this);
    // Only the entries between the old and new place have shifted: a move from 1 to 3 renumbers 1,
    // 2 and 3.
    for (std::size_t at = std::min(from, index); at <= std::max(from, index); ++at) siblings[at]->childSlot_ = at;
  } else {
    MoveTo(sceneObject().scene().roots_, &sceneObject(), index);
  }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<std::size_t>(-1)); }

Transform* Transform::Find(std::string_view path) const {
  if (path.empty()) return nullptr;
  const Transform* at = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const Transform* next = nullptr;
    // Takes the first child of that name and does not go back: if two children are called "a" and
    // only the second holds "b", "a/b" finds nothing. A trailing slash is harmless, as the
    // remaining path is then empty.
    for (const Transform* child : at->Children()) {
      if (child->Name() == name) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* at = this; at; at = at->parent_) {
    if (at == &ancestor) return true;
  }
  return false;
}

Vector3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 position) {
  // The position is relative to the parent, so it is the parent's transform that is undone here,
  // not this one's own rotation or scale.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
  placementNoted_ = false;
}

// Needs a parent, as it dereferences parent_ unchecked. The placement is refreshed first because
// the negative-zero flag passed below comes from it.
Quaternion Transform::ComposedRotation() const {
  NotePlacementIfChanged();
  return Compose(parent_->Rotation(), localRotation_, rotationHasNegativeZero_);
}

void Transform::SetRotation(Quaternion rotation) {
  Quaternion local = rotation;
  if (parent_) {
    // The inverse of an unrotated parent is unrotated too (its norm is exactly 1), so the
    // composition would return `rotation` itself; the inverse is needed only otherwise.
    const Quaternion parentRotation = parent_->Rotation();
    if (!Unrotated(parentRotation) || HasNegativeZero(rotation)) {
      local = Compose(Quaternion::Inverse(parentRotation), rotation);
    }
  }
  // Normalised so that rounding errors, or a caller's quaternion of another length, do not build
  // up in the stored rotation.
  localRotation_ = Quaternion::Normalize(local);
  placementNoted_ = false;
}

// Caches which shortcuts the local values allow. Whatever writes localPosition_, localRotation_ or
// localScale_ must clear placementNoted_, or the point conversions would go on using outdated
// flags.
void Transform::NotePlacement() const {
  placementNoted_ = true;
  unrotatedUnitScale_ = Unrotated(localRotation_) && UnitScale(localScale_);
  plainPoint_ = unrotatedUnitScale_ && !HasNegativeZero(localPosition_);
  rotationHasNegativeZero_ = HasNegativeZero(localRotation_);
}

// Multiplies the scales axis by axis and ignores rotation, so under a rotated parent with uneven
// scale the result is only an approximation.
Vector3 Transform::LossyScale() const {
  return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 point) const {
  NotePlacementIfChanged();
  // Scale, then rotation, then position: at position x 1 with scale 2 and no rotation, a point at
  // x 3 lands at 7 in the parent's space.
  const Vector3 inParent =
      plainPoint_ ? localPosition_ + point : localPosition_ + localRotation_ * Vector3::Scale(localScale_, point);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 point) const {
  // Undoes the steps in reverse, outermost parent first: 7 less position 1 is 6, and divided by
  // scale 2 gives back 3.
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(point) : point;
  const Vector3 offset = inParent - localPosition_;
  NotePlacementIfChanged();
  // Tests the offset rather than the position, since the offset is what the general formula would
  // multiply.
  if (unrotatedUnitScale_ && !HasNegativeZero(offset)) return offset;
  return DivideScale(Quaternion::Inverse(localRotation_) * offset, localScale_);
}

Vector3 Transform::InverseTransformDirection(Vector3 direction) const {
  return Quaternion::Inverse(Rotation()) * direction;
}

void Transform::LookAt(Vector3 target, Vector3 up) {
  const Vector3 direction = target - Position();
  // Closer than about 1e-6 units there is no usable direction, and the rotation stays as it is.
  if (direction.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(direction, up));
}

void Transform::DestroyNow() { detail::Lifecycle::DestroyComponentNow(*this); }

void Transform::TakeOver(Transform& previous) {
  localPosition_ = previous.localPosition_;
  localRotation_ = previous.localRotation_;
  localScale_ = previous.localScale_;
  parent_ = previous.parent_;
  // Children() closes the gaps first, so the copy holds no null for the last loop to dereference.
  // The order is kept, which leaves the children's own slots valid.
  children_ = previous.Children();
  previous.children_.clear();
  previous.parent_ = nullptr;
  childSlot_ = previous.childSlot_;
  placementNoted_ = false;
  // Takes the same slot in the parent's list, so sibling order does not change.
  if (parent_) parent_->children_[childSlot_] = this;
  for (Transform* child : children_) child->parent_ = this;
}

}  // namespace Engine
