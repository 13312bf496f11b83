// A camera: where the view is and how world points map to screen pixels. It looks along its
// object's forward axis with the object's up axis as screen up. Screen points are in pixels
// from the bottom-left corner, z being the distance in front of the camera. Orthographic
// cameras show 2 × orthographicSize world units from the bottom to the top of the screen;
// perspective ones a vertical angle of fieldOfView degrees. Nothing is drawn.
// Main thread only.
#pragma once

#include "engine/component.h"
#include "engine/physics.h"
#include "engine/vector.h"

namespace Engine {

class Camera : public Component {
 public:
  bool orthographic = false;
  float orthographicSize = 5.0f;
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  // The camera's pixel size; 0 (the default) follows the screen (Screen::Width, Height), so
  // screen points through the camera and the pointer's agree.
  int pixelWidth = 0;
  int pixelHeight = 0;
  float depth = 0.0f;

  float aspect() const;
  // The pixel size in use: the one set, else the screen's.
  int PixelWidth() const;
  int PixelHeight() const;

  Vector3 WorldToScreenPoint(Vector3 position) const;
  // The world point at screen point (x, y) and distance z in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 position) const;
  // The ray from the camera through the screen point: from the near plane (orthographic:
  // from the camera plane) along the view.
  Ray ScreenPointToRay(Vector3 position) const;

  // The first enabled camera on an active object tagged "MainCamera", or an empty Ref.
  static Ref<Camera> main();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Engine
