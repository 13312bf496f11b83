// CanvasGroup: settings shared by every UI element below an object: a group alpha, whether
// its selectable widgets are interactable, and whether its graphics take pointer hits
// (blocksRaycasts). Groups combine down the hierarchy unless one ignores the groups above it.
// Main thread only.
#pragma once

#include "engine/component.h"
#include "engine/pointer_event.h"

namespace Engine {

class CanvasGroup : public Component, public RaycastFilter {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

  // Whether the enabled groups on `object` and above it let its widgets be used.
  static bool AllowsInteraction(const SceneObject& object);
  // The product of the enabled groups' alphas on `object` and above it.
  static float GroupAlpha(const SceneObject& object);

 protected:
  bool RequiresRectTransform() const override { return true; }
};

}  // namespace Engine
