/*
 * Works out a rectangle's size and place from its parent's rectangle, asking up the chain of
 * parents on each call because no result is cached. Positions live in the transform's local
 * position, so a change of anchors, pivot or size shifts the reference point that anchored
 * positions are measured from. The setters therefore record the anchored positions below them
 * first, make the change, and then write the positions back.
 */
#include "engine/rect_transform.h"

#include <utility>
#include <vector>

namespace Engine {
namespace {

// Walks depth first and lists a parent ahead of its descendants, the order ChangeKeepingChildren
// relies on. Children that are not rectangles are left out of the list but still searched.
void CollectAnchored(const Transform& parent, std::vector<std::pair<RectTransform*, Vector2>>& out) {
  for (Transform* child : parent.Children()) {
    if (auto* rect = dynamic_cast<RectTransform*>(child)) out.emplace_back(rect, rect->AnchoredPosition());
    CollectAnchored(*child, out);
  }
}

}  // namespace

template <typename Change>
void RectTransform::ChangeKeepingChildren(Change change) {
  std::vector<std::pair<RectTransform*, Vector2>> kept;
  // Must run before the change, because AnchoredPosition() is computed from the current parent
  // rectangle.
  CollectAnchored(*this, kept);
  change();
  // Parents come before their children, and placing a rectangle leaves its size alone, so
  // each child is placed in its parent's final rectangle.
  for (auto& [rect, anchored] : kept) rect->SetAnchoredPosition(anchored);
}

void RectTransform::SetPivot(Vector2 pivot) {
  if (pivot_ == pivot) return;
  ChangeKeepingChildren([&] { pivot_ = pivot; });
}

void RectTransform::SetSizeDelta(Vector2 size) {
  if (sizeDelta_ == size) return;
  ChangeKeepingChildren([&] { sizeDelta_ = size; });
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
  // Read before the anchors move; afterwards the same local position would give a different
  // anchored position.
  if (anchorMin_ == anchor) return;
  // The anchored position stays what it was; the local position follows the new anchors.
  const Vector2 anchored = AnchoredPosition();
  ChangeKeepingChildren([&] { anchorMin_ = anchor; });
  SetAnchoredPosition(anchored);
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
  if (anchorMax_ == anchor) return;
  const Vector2 anchored = AnchoredPosition();
  ChangeKeepingChildren([&] { anchorMax_ = anchor; });
  SetAnchoredPosition(anchored);
}

Rect RectTransform::ParentRect() const {
  // GetRect asks its own parent in turn, so the cost grows with nesting depth.
  if (const auto* parent = dynamic_cast<const RectTransform*>(Parent())) return parent->GetRect();
  return {};
}

Vector2 RectTransform::AnchorReference() const {
  const Rect parent = ParentRect();
  // The pivot picks a point between the two anchors. With a parent spanning x -100 to 100, anchors
  // 0 and 1 and pivot 0.25, the anchor is 0.25 and the reference x is -50.
  const Vector2 anchor{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                       anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return {parent.x + parent.width * anchor.x, parent.y + parent.height * anchor.y};
}

Vector2 RectTransform::AnchoredPosition() const { return LocalPosition().xy() - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vector2 position) {
  const Vector2 local = AnchorReference() + position;
  SetLocalPosition({local.x, local.y, LocalPosition().z});
}

Rect RectTransform::GetRect() const { return RectIn(ParentRect()); }

Rect RectTransform::RectIn(const Rect& parent) const {
  // With a parent 200 wide, anchors 0 and 1 and a size delta of -20, the width is 180; with equal
  // anchors the size delta is the width itself.
  const float width = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
  const float height = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
  return {-pivot_.x * width, -pivot_.y * height, width, height};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  const Rect rect = GetRect();
  return {TransformPoint({rect.x, rect.y, 0}), TransformPoint({rect.x, rect.y + rect.height, 0}),
          TransformPoint({rect.x + rect.width, rect.y + rect.height, 0}),
          TransformPoint({rect.x + rect.width, rect.y, 0})};
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  const Rect parent = ParentRect();
  Vector2 delta = sizeDelta_;
  if (axis == 0) {
    // Solves RectIn's width formula for the size delta: size 150 in a 200-wide parent with anchors
    // 0 and 1 gives -50.
    delta.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  } else {
    delta.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  }
  // Goes through the setter so that the rectangles below are placed again.
  SetSizeDelta(delta);
}

}  // namespace Engine
