// Canvas: the root of a piece of UI. A root canvas (one with no canvas above it) says how its
// graphics reach the screen: laid over the screen (overlay; canvas units are screen pixels),
// in front of a camera at `planeDistance` (camera; without a camera it acts as an overlay), or
// placed in the world and seen through `worldCamera` (world; the main camera when unset).
// Screen-space root canvases are placed and sized by the engine to cover the screen. Canvases
// draw, and take pointer hits, in `sortingOrder` (higher in front); a nested canvas shares
// its parent's order unless it overrides it. Main thread only.
#pragma once

#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/ref.h"

namespace Engine {

enum class RenderMode : int { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  int sortingOrder = 0;
  // For nested canvases: draw with their own sortingOrder.
  bool overrideSorting = false;

  bool IsRootCanvas() const;
  // The root canvas above this one (itself when it is a root).
  const Canvas& RootCanvas() const;
  // The order its graphics draw and take hits in.
  int EffectiveSortingOrder() const;
  // The camera screen points reach this canvas's graphics through; nullptr for an overlay.
  const Camera* EventCamera() const;

  // Places and sizes a screen-space root canvas over the screen or in front of its camera;
  // does nothing for others. The engine calls it when the canvas is enabled, when the screen
  // changes and before each UI raycast.
  void UpdatePlacement();
  static void ForceUpdateCanvases();

  // The enabled canvases on active objects, in the order they were enabled.
  static const std::vector<Canvas*>& ActiveCanvases();

 protected:
  bool RequiresRectTransform() const override { return true; }
  void OnEnable() override;
  void OnDisable() override;
};

// Lets the UI event system hit the graphics below it: a graphic takes pointer hits only while
// the nearest raycaster on its object or above it is enabled and active.
class GraphicRaycaster final : public Component {
 public:
  // Every raycaster that has woken and is not destroyed, enabled or not.
  static const std::vector<GraphicRaycaster*>& All();

 protected:
  bool RequiresRectTransform() const override { return true; }
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Engine
