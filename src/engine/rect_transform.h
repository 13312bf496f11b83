// RectTransform: the transform of UI objects, a rectangle placed relative to its parent's
// rectangle by anchors (fractions of the parent's size), a pivot (fraction of its own size)
// and a size delta. The anchored position is the pivot's offset from the anchor reference
// point and is stored in the local position's x and y; when a rectangle changes its size,
// anchors or pivot, the rectangles below it keep their anchored positions (they follow
// their anchors). No other layout runs: values are what code sets. Main thread only.
#pragma once

#include <array>

#include "engine/transform.h"
#include "engine/vector.h"

namespace Engine {

// An axis-aligned rectangle: x, y is its minimum corner.
struct Rect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  Vector2 Min() const { return {x, y}; }
  Vector2 Max() const { return {x + width, y + height}; }
  Vector2 Size() const { return {width, height}; }
  Vector2 Center() const { return {x + width / 2, y + height / 2}; }
  bool Contains(Vector2 point) const {
    return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
  }
  bool operator==(const Rect&) const = default;
};

class RectTransform final : public Transform {
 public:
  Vector2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 anchor);
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 anchor);
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 pivot);
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 size);

  Vector2 AnchoredPosition() const;
  void SetAnchoredPosition(Vector2 position);
  // The rectangle in local space: its size is the parent's size between the anchors plus the
  // size delta, and the pivot sits at the local origin.
  Rect GetRect() const;
  // The same, given the parent's rectangle (as GetRect of the parent returns it).
  Rect RectIn(const Rect& parentRect) const;
  // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;
  // Sets the size delta so that the rectangle has this size along one axis (0 x, 1 y).
  void SetSizeWithCurrentAnchors(int axis, float size);

 private:
  // The parent's rectangle in its own space; empty when the parent is not a RectTransform.
  Rect ParentRect() const;
  Vector2 AnchorReference() const;
  // Runs `change` to this rectangle while every rectangle below it keeps its anchored position.
  template <typename Change>
  void ChangeKeepingChildren(Change change);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 sizeDelta_{100, 100};
};

}  // namespace Engine
