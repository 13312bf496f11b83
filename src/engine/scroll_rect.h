// ScrollRect: a scroll view. Its content rectangle moves behind its viewport (its own
// rectangle when it has none) along the axes it scrolls, by dragging, by the scroll wheel or
// by setting the normalized position (0 shows the content's left or bottom edge, 1 its right
// or top edge). With Clamped or Elastic movement the content is kept covering the view; there
// is no spring or inertia headless, so Elastic acts as Clamped and velocity only reads what was
// set. A change of the normalized position raises onValueChanged, also when the content was
// moved by other code (seen after the frame's updates). Main thread only.
#pragma once

#include "base/event.h"
#include "engine/component.h"
#include "engine/pointer_event.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"

namespace Engine {

enum class MovementType : int { Unrestricted = 0, Elastic = 1, Clamped = 2 };

class ScrollRect : public Component,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;

  Vector2 NormalizedPosition() const { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 position);
  float HorizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedOnAxis(value, 0); }
  float VerticalNormalizedPosition() const { return NormalizedOnAxis(1); }
  void SetVerticalNormalizedPosition(float value) { SetNormalizedOnAxis(value, 1); }

  Vector2 Velocity() const { return velocity_; }
  void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
  // Stops any movement of its own: the velocity becomes zero.
  void StopMovement() { velocity_ = {}; }
  bool IsDragging() const { return dragging_; }
  // Moves the content back to cover the view when it no longer does (content that shrank),
  // unless unrestricted. Runs after every frame's updates while not dragging.
  void ClampContent();

  // The rectangle the content is seen through, and the content's bounds, in that rectangle's
  // local space. The content bounds are widened to the view's size where the content is
  // smaller, around the content's pivot.
  RectTransform& ViewRect() const;
  Rect ViewBounds() const;
  Rect ContentBounds() const;

  void OnBeginDrag(PointerEvent& event) override;
  void OnDrag(PointerEvent& event) override;
  void OnEndDrag(PointerEvent& event) override;
  void OnScroll(PointerEvent& event) override;

  Korvel::Event<Vector2> onValueChanged;

 protected:
  bool RequiresRectTransform() const override { return true; }
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  float NormalizedOnAxis(int axis) const;
  void SetNormalizedOnAxis(float value, int axis);
  void MoveOnAxis(float value, int axis);
  // Moves the content by `delta` in view space, kept in bounds unless unrestricted.
  void MoveContent(Vector2 delta);
  void NotifyIfMoved();

  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 pointerStart_;
  Vector2 contentStart_;  // in view space
  Vector2 notified_;
};

}  // namespace Engine
