/*
 * Turns calls from code and pointer presses into one number and shows it through the anchors of
 * the fill and handle rectangles. Every write to value_ goes through Set, which clamps, drops
 * repeats, moves the visuals and then, if asked, raises the event. Pointer positions become a
 * fraction of the rectangle and enter through SetNormalizedValue, so dragging follows the same
 * rules as code.
 */
#include "engine/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/rect_transform_utility.h"
#include "engine/scene_object.h"

namespace Engine {

// The limits are sorted because std::clamp needs its lower bound first, and min may be set above
// max.
float Slider::Clamped(float value) const {
  value = std::clamp(value, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
  return wholeNumbers_ ? std::round(value) : value;
}

void Slider::Set(float value, bool notify) {
  value = Clamped(value);
  if (value == value_) return;
  // Stored before the event so that a listener reads the new value; a listener that sets the same
  // value again stops at the test above.
  value_ = value;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float value) {
  minValue_ = value;
  SetValue(value_);
}

void Slider::SetMaxValue(float value) {
  maxValue_ = value;
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  SetValue(value_);
}

void Slider::SetDirection(SliderDirection direction) {
  direction_ = direction;
  UpdateVisuals();
}

float Slider::NormalizedValue() const {
  // An empty range would divide by zero. A reversed one works: min 10, max 0 and value 7.5 give
  // -2.5 / -10 = 0.25.
  if (minValue_ == maxValue_) return 0;
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) {
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(fraction, 0.0f, 1.0f));
}

void Slider::OnPointerDown(PointerEvent& event) {
  Selectable::OnPointerDown(event);
  FollowPointer(event);
}

void Slider::OnDrag(PointerEvent& event) { FollowPointer(event); }

void Slider::FollowPointer(const PointerEvent& event) {
  if (!IsUsable()) return;
  const auto* rect = dynamic_cast<const RectTransform*>(&transform());
  Vector2 local;
  if (!rect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(
                   *rect, event.position, event.pointerPressRaycast.eventCamera, local)) {
    return;
  }
  const Rect area = rect->GetRect();
  const bool horizontal =
      direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft;
  const float size = horizontal ? area.width : area.height;
  if (size <= 0) return;
  // Measured from the rectangle's own edge: with area.x -50, width 200 and local.x 0 the fraction
  // is 0.25, or 0.75 for RightToLeft.
  float fraction = horizontal ? (local.x - area.x) / size : (local.y - area.y) / size;
  if (direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom) {
    fraction = 1 - fraction;
  }
  SetNormalizedValue(fraction);
}

void Slider::UpdateVisuals() {
  const float fraction = NormalizedValue();
  const int axis =
      direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft ? 0 : 1;
  const bool reversed =
      direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom;
  auto along = [axis](Vector2 v, float value) {
    (axis == 0 ? v.x : v.y) = value;
    return v;
  };
  if (fillRect) {
    Vector2 min = fillRect->AnchorMin();
    Vector2 max = fillRect->AnchorMax();
    fillRect->SetAnchorMin(along(min, reversed ? 1 - fraction : 0));
    fillRect->SetAnchorMax(along(max, reversed ? 1 : fraction));
  }
  if (handleRect) {
    const float at = reversed ? 1 - fraction : fraction;
    handleRect->SetAnchorMin(along(handleRect->AnchorMin(), at));
    handleRect->SetAnchorMax(along(handleRect->AnchorMax(), at));
  }
}

}  // namespace Engine
