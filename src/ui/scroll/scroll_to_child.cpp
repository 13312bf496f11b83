/*
 * Brings the child and the content into the viewport's local space, so that the three boxes share
 * one set of units, then turns the offset between centres into a change of the normalized scroll
 * position. SetChild stores its child and takes the same path.
 */
#include "ui/scroll/scroll_to_child.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Korvel {

namespace {

// The axis-aligned box around a rectangle's world corners, in `space`'s local space.
Engine::Rect BoxIn(const Engine::Transform& space, const Engine::RectTransform& rect) {
  const std::array<Engine::Vector3, 4> corners = rect.GetWorldCorners();
  // The box grows from a real corner and not from zero, so a rectangle far from the origin is not
  // stretched to include it.
  Engine::Vector3 first = space.InverseTransformPoint(corners[0]);
  float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
  for (const Engine::Vector3& corner : corners) {
    const Engine::Vector3 local = space.InverseTransformPoint(corner);
    minX = std::min(minX, local.x);
    maxX = std::max(maxX, local.x);
    minY = std::min(minY, local.y);
    maxY = std::max(maxY, local.y);
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

void ScrollToChild::SetChild(Engine::Ref<Engine::RectTransform> child) {
  child_ = std::move(child);
  ScrollToCenter(child_);
}

void ScrollToChild::ScrollToCenter(const Engine::Ref<Engine::RectTransform>& child) {
  if (!ScrollRect || !child) return;
  Engine::ScrollRect& scroll = *ScrollRect;
  const Engine::RectTransform& view = scroll.ViewRect();
  const Engine::Rect viewBox = view.GetRect();
  const Engine::Rect childBox = BoxIn(view, *child);
  const Engine::Rect contentBox = scroll.content ? BoxIn(view, *scroll.content) : Engine::Rect{};
  for (int axis : {0, 1}) {
    if (!(axis == 0 ? scroll.horizontal : scroll.vertical)) continue;
    const float hidden = axis == 0 ? contentBox.width - viewBox.width : contentBox.height - viewBox.height;
    // This also keeps the divisions below away from a zero or negative length.
    if (hidden <= 0) continue;
    // With the view centred on 0, the child on 200 and 400 hidden, the distance is -200 and the
    // position rises by 0.5, from 0.25 to 0.75.
    const float distance = axis == 0 ? viewBox.Center().x - childBox.Center().x : viewBox.Center().y - childBox.Center().y;
    if (axis == 0) {
      scroll.SetHorizontalNormalizedPosition(std::clamp(scroll.HorizontalNormalizedPosition() - distance / hidden, 0.0f, 1.0f));
    } else {
      scroll.SetVerticalNormalizedPosition(std::clamp(scroll.VerticalNormalizedPosition() - distance / hidden, 0.0f, 1.0f));
    }
  }
}

}  // namespace Korvel
