// Selectable: base of the widgets a player uses (buttons, toggles, sliders, dropdowns, input
// fields). It is interactable when its own flag and every canvas group above it allow; it
// follows the pointer (inside, pressed) and the selection for the state a viewer shows, and
// becomes the selected object when pressed. Main thread only.
#pragma once

#include "engine/component.h"
#include "engine/pointer_event.h"

namespace Engine {

enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

class Selectable : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectionHandler {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  // Its own flag and the canvas groups above it allow use.
  bool IsInteractable() const;
  // Active, enabled and interactable.
  bool IsUsable() const { return IsActiveAndEnabled() && IsInteractable(); }

  SelectionState CurrentSelectionState() const;
  bool IsPointerInside() const { return pointerInside_; }
  bool IsPointerDown() const { return pointerDown_; }
  bool HasSelection() const { return hasSelection_; }

  // Makes this the event system's selected object.
  void Select();

  void OnPointerDown(PointerEvent& event) override;
  void OnPointerUp(PointerEvent& event) override;
  void OnPointerEnter(PointerEvent& event) override;
  void OnPointerExit(PointerEvent& event) override;
  void OnSelect() override { hasSelection_ = true; }
  void OnDeselect() override { hasSelection_ = false; }

 protected:
  bool RequiresRectTransform() const override { return true; }
  void OnDisable() override;

 private:
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};

}  // namespace Engine
