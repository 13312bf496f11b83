/*
 * Converts between world points and screen pixels using the camera's right, up and forward axes,
 * and keeps a process-wide list of enabled cameras from which main() picks. Both conversions rest
 * on the half height of the view at a given depth, which is fixed for orthographic cameras and
 * grows with distance for perspective ones; the half width follows from the aspect.
 * ScreenPointToRay builds on ScreenToWorldPoint.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/scene_object.h"
#include "engine/screen.h"

namespace Engine {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

int Camera::PixelWidth() const { return pixelWidth > 0 ? pixelWidth : Screen::Width(); }

int Camera::PixelHeight() const { return pixelHeight > 0 ? pixelHeight : Screen::Height(); }

float Camera::aspect() const {
  const int height = PixelHeight();
  return height > 0 ? static_cast<float>(PixelWidth()) / static_cast<float>(height) : 1.0f;
}

Vector3 Camera::WorldToScreenPoint(Vector3 position) const {
  const Transform& place = transform();
  const Vector3 offset = position - place.Position();
  const float right = Vector3::Dot(offset, place.Right());
  const float up = Vector3::Dot(offset, place.Up());
  const float forward = Vector3::Dot(offset, place.Forward());
  float halfHeight = orthographicSize;
  if (!orthographic) {
    // At 60 degrees and 10 units ahead this is 10 * tan(30 degrees), about 5.77. Behind the camera
    // it turns negative, which mirrors x and y; the negative z in the result tells such points
    // apart.
    halfHeight = forward * std::tan(fieldOfView * 0.5f * kDegreesToRadians);
    // A point in the camera's own plane has no perspective projection, and going on would divide
    // by zero.
    if (halfHeight == 0.0f) return {0, 0, forward};
  }
  const float halfWidth = halfHeight * aspect();
  // Maps -1..1 across the view to 0..size: with 800 pixels, a point halfway from the centre to the
  // right edge gives (0.5 + 1) * 0.5 * 800 = 600.
  return {(right / halfWidth + 1.0f) * 0.5f * static_cast<float>(PixelWidth()),
          (up / halfHeight + 1.0f) * 0.5f * static_cast<float>(PixelHeight()), forward};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 position) const {
  const Transform& place = transform();
  const float distance = position.z;
  float halfHeight = orthographicSize;
  if (!orthographic) halfHeight = distance * std::tan(fieldOfView * 0.5f * kDegreesToRadians);
  const float halfWidth = halfHeight * aspect();
  const float width = static_cast<float>(std::max(PixelWidth(), 1));
  const float height = static_cast<float>(std::max(PixelHeight(), 1));
  const float right = (position.x / width * 2.0f - 1.0f) * halfWidth;
  const float up = (position.y / height * 2.0f - 1.0f) * halfHeight;
  return place.Position() + place.Right() * right + place.Up() * up + place.Forward() * distance;
}

Ray Camera::ScreenPointToRay(Vector3 position) const {
  if (orthographic) {
    const Vector3 origin = ScreenToWorldPoint({position.x, position.y, 0.0f});
    return {origin, transform().Forward()};
  }
  const Vector3 nearPoint = ScreenToWorldPoint({position.x, position.y, nearClipPlane});
  // Needs nearClipPlane above 0: at 0 the near point is the camera's position and no direction is
  // left.
  return {nearPoint, (nearPoint - transform().Position()).Normalized()};
}

// With several matches the one enabled earliest wins; disabling and enabling a camera moves it to
// the back of the list.
Ref<Camera> Camera::main() {
  for (Camera* camera : Cameras()) {
    if (camera->IsActiveAndEnabled() && camera->sceneObject().CompareTag("MainCamera")) {
      return Ref<Camera>(camera);
    }
  }
  return {};
}

void Camera::OnEnable() {
  auto& cameras = Cameras();
  if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) cameras.push_back(this);
}

void Camera::OnDisable() { std::erase(Cameras(), this); }

}  // namespace Engine
