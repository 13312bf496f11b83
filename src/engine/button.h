// Button: a clickable UI component. `Click` stands for a pointer click from the UI event
// system: it raises onClick when the button is interactable and active. Main thread only.
#pragma once

#include "base/event.h"
#include "engine/component.h"

namespace Engine {

class Button : public Component {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }

  // Raises onClick when active, enabled and interactable; returns whether it did.
  bool Click();

  Korvel::Event<> onClick;

 protected:
  bool RequiresRectTransform() const override { return true; }

 private:
  bool interactable_ = true;
};

}  // namespace Engine
