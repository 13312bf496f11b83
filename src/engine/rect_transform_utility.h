// Conversions between screen points and UI rectangles. A camera of nullptr stands for an
// overlay canvas, whose world space is screen pixels. Main thread only.
#pragma once

#include "engine/physics.h"
#include "engine/rect_transform.h"
#include "engine/vector.h"

namespace Engine {

class Camera;

class RectTransformUtility {
 public:
  // The ray through a screen point: the camera's, or for an overlay straight into the screen.
  static Ray ScreenPointToRay(const Camera* camera, Vector2 screenPoint);
  // Where the ray through the screen point meets the rectangle's plane; false when it runs
  // parallel to the plane or the plane is behind it.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const Camera* camera, Vector3& worldPoint);
  // The same point in the rectangle's local space (the pivot at the origin).
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const Camera* camera, Vector2& localPoint);
  // Whether the screen point falls inside the rectangle (edges included).
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                           const Camera* camera);
  static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
  // The screen point of a rectangle's centre, seen through its canvas's camera.
  static Vector2 CenterOnScreen(const RectTransform& rect);
  // The camera through which the screen reaches this rectangle's canvas; nullptr for an
  // overlay or when it sits on no canvas.
  static const Camera* EventCameraOf(const RectTransform& rect);
};

}  // namespace Engine
