// Toggle: an on/off UI component. Setting a different value raises onValueChanged with the
// new value; `Click` (a pointer click) flips it when interactable and active. Main thread
// only.
#pragma once

#include "base/event.h"
#include "engine/component.h"

namespace Engine {

class Toggle : public Component {
 public:
  bool IsOn() const { return isOn_; }
  // Raises onValueChanged when the value changes.
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }

  // Flips the value when active, enabled and interactable; returns whether it did.
  bool Click();

  Korvel::Event<bool> onValueChanged;

 protected:
  bool RequiresRectTransform() const override { return true; }

 private:
  bool isOn_ = true;
  bool interactable_ = true;
};

}  // namespace Engine
