// EventSystem: the UI event system. Each frame, right after the new pointer state is taken
// (see runtime.h), it casts the pointer's screen point into the UI: the graphics that take
// hits there, front to back — overlay canvases before camera and world ones, then higher
// sorting order, then later in drawing (hierarchy) order. A graphic takes hits when it is
// active and enabled, a raycast target, below an enabled GraphicRaycaster (the nearest one
// decides), inside its rectangle, and every enabled RaycastFilter from it up to its canvas
// (canvas groups with blocksRaycasts, custom filters) agrees.
//
// It then sends the pointer's events to handler components (see pointer_event.h) on the hit
// object and its parents: enter and exit as the pointer moves between objects; down to the
// first object up the hierarchy that handles it (else the one that would take the click); up
// to that same object on release; click when the release is over the object that would take
// the click at the press and no drag began elsewhere; begin drag, drag and end drag to the
// first object that handles dragging, once the pointer has moved pixelDragThreshold pixels
// from the press; scroll up the hierarchy. A press selects the pressed widget (or clears the
// selection); typed text and the enter key go to the selected object.
//
// An exception in a handler is reported on the console and the other handlers still run.
// Main thread only.
#pragma once

#include <vector>

#include "engine/pointer_event.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace Engine {

class EventSystem {
 public:
  // The hits at a screen point, front to back, with every screen-space canvas placed first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
  // Whether the pointer was over a UI element when this frame's events were sent.
  static bool IsPointerOverGameObject();
  static bool IsPointerOverGameObject(int pointerId);
  // The pointer as last processed.
  static const PointerEvent& CurrentPointer();

  static Ref<SceneObject> CurrentSelectedGameObject();
  // The old selection hears OnDeselect, the new one OnSelect.
  static void SetSelectedGameObject(Ref<SceneObject> object);

  // Pixels the pointer must move from its press before a drag begins; default 10.
  static int PixelDragThreshold();
  static void SetPixelDragThreshold(int pixels);

  // One pass: called by the frame loop after Input takes the frame's pointer change.
  static void ProcessFrame();
  // Back to no pointer and no selection; the frame loop does this for each new world.
  static void Reset();
};

}  // namespace Engine
