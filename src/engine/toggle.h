// Toggle: an on/off UI widget, optionally one of a ToggleGroup. Setting a different value
// raises onValueChanged with the new value; a pointer click, or `Click`, flips it when usable.
// In a group that does not allow switching off, the one toggle that is on stays on; turning
// one on turns the others of its group off first. Main thread only.
#pragma once

#include "base/event.h"
#include "engine/selectable.h"

namespace Engine {

class ToggleGroup;

class Toggle : public Selectable, public PointerClickHandler {
 public:
  bool IsOn() const { return isOn_; }
  // Raises onValueChanged when the value changes.
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  Ref<ToggleGroup> Group() const { return group_; }
  // Leaves the previous group and joins this one (an empty Ref: none).
  void SetGroup(Ref<ToggleGroup> group);

  // Flips the value when usable; returns whether it did.
  bool Click();
  void OnPointerClick(PointerEvent& event) override;

  Korvel::Event<bool> onValueChanged;

 protected:
  void OnDestroy() override;

 private:
  void Set(bool value, bool notify);

  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

}  // namespace Engine
