/*
 * Measures the content in the view's local space and moves it there. Drags, wheel turns and
 * clamping go through MoveContent, which drops locked axes and keeps the move in bounds; the
 * normalized setters go through MoveOnAxis, which applies no bounds. NotifyIfMoved compares the
 * result with the position last reported, and LateUpdate repeats that check to catch moves made by
 * other code.
 */
#include "engine/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/rect_transform_utility.h"
#include "engine/scene_object.h"

namespace Engine {
namespace {

float& On(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float On(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

RectTransform& ScrollRect::ViewRect() const {
  if (viewport) return *viewport;
  return static_cast<RectTransform&>(transform());
}

Rect ScrollRect::ViewBounds() const { return ViewRect().GetRect(); }

Rect ScrollRect::ContentBounds() const {
  if (!content) return {};
  const RectTransform& view = ViewRect();
  // Starting from infinities lets the first corner set both ends. The result is an axis-aligned
  // box in view space, even for rotated content.
  Vector2 min{INFINITY, INFINITY};
  Vector2 max{-INFINITY, -INFINITY};
  for (const Vector3& corner : content->GetWorldCorners()) {
    const Vector2 local = view.InverseTransformPoint(corner).xy();
    min = {std::min(min.x, local.x), std::min(min.y, local.y)};
    max = {std::max(max.x, local.x), std::max(max.y, local.y)};
  }
  Vector2 size = max - min;
  const Vector2 viewSize = ViewBounds().Size();
  const Vector2 pivot = content->Pivot();
  for (int axis = 0; axis < 2; ++axis) {
    const float excess = On(viewSize, axis) - On(size, axis);
    if (excess <= 0) continue;
    // With a view 100 high, content 60 high and pivot y 1, the excess is 40: min drops by 40 and
    // the size becomes 100, so the top edge stays put.
    On(min, axis) -= excess * On(pivot, axis);
    On(size, axis) = On(viewSize, axis);
  }
  return {min.x, min.y, size.x, size.y};
}

float ScrollRect::NormalizedOnAxis(int axis) const {
  const Rect view = ViewBounds();
  const Rect bounds = ContentBounds();
  const float hidden = On(bounds.Size(), axis) - On(view.Size(), axis);
  // Nothing is hidden, so the position is only 0 or 1, and the division below never sees zero.
  if (hidden <= 0) return On(view.Min(), axis) > On(bounds.Min(), axis) ? 1.0f : 0.0f;
  // Content 300 wide in a view of 100 hides 200; with its left edge 50 left of the view's, the
  // position is 50 / 200 = 0.25.
  return (On(view.Min(), axis) - On(bounds.Min(), axis)) / hidden;
}

void ScrollRect::SetNormalizedOnAxis(float value, int axis) {
  MoveOnAxis(value, axis);
  NotifyIfMoved();
}

// Inverts NormalizedOnAxis: a value of 0.25 with 200 hidden puts the content's edge 50 before the
// view's. It raises no event, so callers must call NotifyIfMoved.
void ScrollRect::MoveOnAxis(float value, int axis) {
  if (!content) return;
  const Rect view = ViewBounds();
  const Rect bounds = ContentBounds();
  const float hidden = On(bounds.Size(), axis) - On(view.Size(), axis);
  const float wantedMin = On(view.Min(), axis) - value * hidden;
  Vector2 delta;
  On(delta, axis) = wantedMin - On(bounds.Min(), axis);
  if (std::fabs(On(delta, axis)) < 0.001f) return;
  const RectTransform& space = ViewRect();
  // Subtracting the transformed origin turns the view-space offset into a world-space one, keeping
  // the view's rotation and scale but not its position.
  content->SetPosition(content->Position() + space.TransformPoint(Vector3(delta)) -
                       space.TransformPoint(Vector3::zero()));
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
  MoveOnAxis(position.x, 0);
  MoveOnAxis(position.y, 1);
  // Both axes move before the single check, so listeners get one event with the final position.
  NotifyIfMoved();
}

void ScrollRect::MoveContent(Vector2 delta) {
  if (!content) return;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  // Only the axes it scrolls are kept in bounds.
  if (movementType != MovementType::Unrestricted) {
    const Rect view = ViewBounds();
    const Rect bounds = ContentBounds();
    for (int axis = 0; axis < 2; ++axis) {
      if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
      const float min = On(bounds.Min(), axis) + On(delta, axis);
      const float max = On(bounds.Max(), axis) + On(delta, axis);
      // For a view from 0 to 100 and content from -20 to 280, a delta of 50 would put min at 30,
      // so it is cut to 20. ContentBounds is never smaller than the view, so correcting one edge
      // cannot uncover the other.
      if (min > On(view.Min(), axis)) {
        On(delta, axis) -= min - On(view.Min(), axis);
      } else if (max < On(view.Max(), axis)) {
        On(delta, axis) += On(view.Max(), axis) - max;
      }
    }
  }
  if (delta == Vector2{}) return;
  const RectTransform& space = ViewRect();
  content->SetPosition(content->Position() + space.TransformPoint(Vector3(delta)) -
                       space.TransformPoint(Vector3::zero()));
  NotifyIfMoved();
}

void ScrollRect::ClampContent() {
  // With a zero delta, only the bounds correction can move the content.
  if (movementType != MovementType::Unrestricted) MoveContent({});
}

void ScrollRect::LateUpdate() {
  if (!dragging_) ClampContent();
  NotifyIfMoved();
}

void ScrollRect::OnBeginDrag(PointerEvent& event) {
  if (!IsActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
          ViewRect(), event.position, event.pointerPressRaycast.eventCamera, local)) {
    return;
  }
  pointerStart_ = local;
  contentStart_ = ViewRect().InverseTransformPoint(content->Position()).xy();
  velocity_ = {};
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEvent& event) {
  if (!dragging_ || !IsActiveAndEnabled() || !content) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
          ViewRect(), event.position, event.pointerPressRaycast.eventCamera, local)) {
    return;
  }
  // The content follows the whole pointer movement since the drag began.
  const Vector2 wanted = contentStart_ + (local - pointerStart_);
  // Measuring from the start of the drag keeps movement lost to the bounds: a pointer 50 past the
  // edge must come back 50 before the content moves.
  MoveContent(wanted - ViewRect().InverseTransformPoint(content->Position()).xy());
}

void ScrollRect::OnEndDrag(PointerEvent&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEvent& event) {
  if (!IsActiveAndEnabled()) return;
  Vector2 delta = event.scrollDelta;
  // The wheel turned up shows what is above: the content moves down.
  delta.y *= -1;
  if (vertical && !horizontal) {
    // A view with one axis takes the stronger wheel direction: (5, -2) scrolls it by 5.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  MoveContent(delta * scrollSensitivity);
}

// The position when the view starts is no change; neither is one set up right after the
// view was added, before its first frame.
void ScrollRect::OnEnable() { notified_ = NormalizedPosition(); }
void ScrollRect::Start() { notified_ = NormalizedPosition(); }

void ScrollRect::OnDisable() {
  // A drag cut off here does not resume after enabling, since OnDrag ignores events until the next
  // OnBeginDrag.
  dragging_ = false;
  velocity_ = {};
}

void ScrollRect::NotifyIfMoved() {
  const Vector2 now = NormalizedPosition();
  if (now == notified_) return;
  // Stored before Invoke, so a handler that reaches this check again does not report the same
  // position twice.
  notified_ = now;
  onValueChanged.Invoke(now);
}

}  // namespace Engine
