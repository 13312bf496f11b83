/*
 * Tracks pointer and selection flags from event callbacks and derives the visible state from them
 * on request.
 */
#include "engine/selectable.h"

#include "engine/canvas_group.h"
#include "engine/event_system.h"
#include "engine/scene_object.h"

namespace Engine {

bool Selectable::IsInteractable() const {
  return interactable_ && CanvasGroup::AllowsInteraction(sceneObject());
}

// The order sets the priority: a selected widget under the pointer reports Selected, and a press
// dragged outside no longer reports Pressed.
SelectionState Selectable::CurrentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (hasSelection_) return SelectionState::Selected;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::Select() { EventSystem::SetSelectedGameObject(Ref<SceneObject>(&sceneObject())); }

void Selectable::OnPointerDown(PointerEvent&) {
  if (!IsInteractable()) return;
  Select();
  pointerDown_ = true;
}

// Not gated by IsInteractable, so a widget disabled mid-press still sees its release.
void Selectable::OnPointerUp(PointerEvent&) { pointerDown_ = false; }
void Selectable::OnPointerEnter(PointerEvent&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEvent&) { pointerInside_ = false; }

void Selectable::OnDisable() {
  pointerDown_ = false;
  pointerInside_ = false;
}

}  // namespace Engine
