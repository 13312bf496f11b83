// Button: a clickable UI widget. A pointer click on it, or `Click`, raises onClick when the
// button is usable (active, enabled, interactable with its canvas groups). Main thread only.
#pragma once

#include "base/event.h"
#include "engine/selectable.h"

namespace Engine {

class Button : public Selectable, public PointerClickHandler {
 public:
  // Raises onClick when usable; returns whether it did.
  bool Click();
  void OnPointerClick(PointerEvent& event) override;

  Korvel::Event<> onClick;
};

}  // namespace Engine
