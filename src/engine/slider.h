// Slider: a value between minValue and maxValue, set by code or by pressing and dragging
// along the slider's rectangle in its direction. The value is kept inside the range and, with
// wholeNumbers, rounded; a change raises onValueChanged. The optional fill and handle
// rectangles are anchored to show the value. Main thread only.
#pragma once

#include "base/event.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"
#include "engine/selectable.h"

namespace Engine {

enum class SliderDirection : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

class Slider : public Selectable, public DragHandler {
 public:
  float MinValue() const { return minValue_; }
  void SetMinValue(float value);
  float MaxValue() const { return maxValue_; }
  void SetMaxValue(float value);
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool value);
  SliderDirection Direction() const { return direction_; }
  void SetDirection(SliderDirection direction);

  float Value() const { return value_; }
  // Kept in range (and rounded); raises onValueChanged when the value changes.
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  // The value as a fraction of the range, 0–1.
  float NormalizedValue() const;
  void SetNormalizedValue(float fraction);

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  void OnPointerDown(PointerEvent& event) override;
  void OnDrag(PointerEvent& event) override;

  Korvel::Event<float> onValueChanged;

 protected:
  void OnEnable() override { UpdateVisuals(); }

 private:
  void Set(float value, bool notify);
  float Clamped(float value) const;
  void FollowPointer(const PointerEvent& event);
  void UpdateVisuals();

  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  SliderDirection direction_ = SliderDirection::LeftToRight;
  float value_ = 0;
};

}  // namespace Engine
