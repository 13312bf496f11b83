/*
 * Turns screen points into points on a rectangle's plane, and world points back into screen
 * points. The containment test builds on the local-point conversion, which builds on the ray and
 * plane intersection, and a miss at the bottom passes up as false with the output left unwritten.
 * The caller supplies the camera for these; only CenterOnScreen looks it up through EventCameraOf.
 */
#include "engine/rect_transform_utility.h"

#include <cmath>

#include "engine/camera.h"
#include "engine/canvas.h"

namespace Engine {

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vector2 screenPoint) {
  if (camera) return camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
  // The ray starts at z -100 and runs towards +z, so an overlay rectangle lying at a lower z is
  // behind it and is not hit.
  return {{screenPoint.x, screenPoint.y, -100}, Vector3::forward()};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const Camera* camera,
                                                              Vector3& worldPoint) {
  const Ray ray = ScreenPointToRay(camera, screenPoint);
  const Vector3 normal = rect.Rotation() * Vector3::back();
  // The sign of the normal does not matter, since it cancels in the division below; a rectangle is
  // hit from either side.
  const float facing = Vector3::Dot(ray.direction, normal);
  if (std::fabs(facing) < 1e-6f) return false;
  // For an overlay and an unrotated rectangle at z 0, the dot product is -100 and facing is -1, so
  // the distance is 100 and the hit lies at z 0.
  const float distance = Vector3::Dot(rect.Position() - ray.origin, normal) / facing;
  if (distance < 0) return false;
  worldPoint = ray.GetPoint(distance);
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screenPoint,
                                                              const Camera* camera,
                                                              Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  // The hit lies in the rectangle's plane, so its local z is zero up to rounding and can be
  // dropped.
  localPoint = rect.InverseTransformPoint(world).xy();
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        Vector2 screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) &&
         rect.GetRect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
  if (camera) return camera->WorldToScreenPoint(worldPoint).xy();
  return worldPoint.xy();
}

Vector2 RectTransformUtility::CenterOnScreen(const RectTransform& rect) {
  const auto corners = rect.GetWorldCorners();
  // Corners 0 and 2 are diagonal, so their midpoint is the centre wherever the pivot sits.
  const Vector3 center = (corners[0] + corners[2]) * 0.5f;
  return WorldToScreenPoint(EventCameraOf(rect), center);
}

const Camera* RectTransformUtility::EventCameraOf(const RectTransform& rect) {
  const Ref<Canvas> canvas = rect.GetComponentInParent<Canvas>();
  return canvas ? canvas->EventCamera() : nullptr;
}

}  // namespace Engine
