// What the UI event system hands to the components it reaches: the pointer event and the small
// interfaces a component implements to receive each kind of event. A component receives an
// event when it implements the interface and is active and enabled on the object the event
// goes to. Main thread only.
#pragma once

#include <string>

#include "engine/ref.h"
#include "engine/vector.h"

namespace Engine {

class Camera;
class Graphic;
class SceneObject;

// A hit of the UI raycast: the graphic under a screen point, front to back.
struct RaycastResult {
  Ref<SceneObject> gameObject;
  Ref<Graphic> graphic;
  // The screen point in the graphic's local rectangle space.
  Vector2 localPosition;
  // Sorting order of the graphic's canvas, and its place in drawing order (higher is nearer).
  int sortingOrder = 0;
  int depth = 0;
  // The camera the graphic's canvas is seen through; nullptr for overlay canvases.
  const Camera* eventCamera = nullptr;
};

// One pointer's state as the event system reports it. Positions are screen pixels from the
// bottom-left corner.
struct PointerEvent {
  // -1 for the mouse, the finger id for a touch.
  int pointerId = -1;
  Vector2 position;
  // Movement since the previous frame's position.
  Vector2 delta;
  Vector2 pressPosition;
  Vector2 scrollDelta;
  // Unscaled time of the last press, and the presses in a quick series on the same object.
  float clickTime = 0;
  int clickCount = 0;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  // The first hit under the pointer this frame, and the hit at the last press.
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  // The object the pointer is over (entered), the one that took the press, the one that would
  // take the click, and the one being dragged.
  Ref<SceneObject> pointerEnter;
  Ref<SceneObject> pointerPress;
  Ref<SceneObject> pointerClick;
  Ref<SceneObject> pointerDrag;
  // The object that took the press before the current one, for counting quick presses.
  Ref<SceneObject> lastPress;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEvent& event) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEvent& event) = 0;
};

class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEvent& event) = 0;
};

class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEvent& event) = 0;
};

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEvent& event) = 0;
};

class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEvent& event) = 0;
};

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEvent& event) = 0;
};

class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEvent& event) = 0;
};

class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(PointerEvent& event) = 0;
};

// The selected object changes: the old one hears OnDeselect, the new one OnSelect.
class SelectionHandler {
 public:
  virtual ~SelectionHandler() = default;
  virtual void OnSelect() = 0;
  virtual void OnDeselect() = 0;
};

// Keyboard text sent to the selected object.
class TextEntryHandler {
 public:
  virtual ~TextEntryHandler() = default;
  virtual void OnTextEntered(const std::string& text) = 0;
  // The enter key.
  virtual void OnSubmit() = 0;
};

// A component that decides whether a graphic on its object (or below it) takes a pointer hit
// at a screen point. Every enabled filter from the graphic up to its canvas must agree.
class RaycastFilter {
 public:
  virtual ~RaycastFilter() = default;
  virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

}  // namespace Engine
