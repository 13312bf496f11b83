#include "engine/rect_transform.h"

namespace Engine {

void RectTransform::SetAnchorMin(Vector2 anchor) {
  // The anchored position stays what it was; the local position follows the new anchors.
  const Vector2 anchored = AnchoredPosition();
  anchorMin_ = anchor;
  SetAnchoredPosition(anchored);
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
  const Vector2 anchored = AnchoredPosition();
  anchorMax_ = anchor;
  SetAnchoredPosition(anchored);
}

Rect RectTransform::ParentRect() const {
  if (const auto* parent = dynamic_cast<const RectTransform*>(Parent())) return parent->GetRect();
  return {};
}

Vector2 RectTransform::AnchorReference() const {
  const Rect parent = ParentRect();
  const Vector2 anchor{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                       anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
  return {parent.x + parent.width * anchor.x, parent.y + parent.height * anchor.y};
}

Vector2 RectTransform::AnchoredPosition() const { return LocalPosition().xy() - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vector2 position) {
  const Vector2 local = AnchorReference() + position;
  SetLocalPosition({local.x, local.y, LocalPosition().z});
}

Rect RectTransform::GetRect() const {
  const Rect parent = ParentRect();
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
  if (axis == 0) {
    sizeDelta_.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  } else {
    sizeDelta_.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  }
}

}  // namespace Engine
