#include "engine/canvas_group.h"

#include "engine/scene_object.h"

namespace Engine {
namespace {

// Calls `visit` for each enabled group on `object` and above it, nearest first, until a group
// that ignores its parents' groups has been visited or `visit` returns false.
template <typename Visit>
void ForEachGroup(const SceneObject& object, Visit visit) {
  for (const Transform* at = &object.transform(); at; at = at->Parent()) {
    bool stop = false;
    for (const auto& group : at->sceneObject().GetComponents<CanvasGroup>()) {
      if (!group->Enabled()) continue;
      if (!visit(*group)) return;
      stop = stop || group->ignoreParentGroups;
    }
    if (stop) return;
  }
}

}  // namespace

bool CanvasGroup::IsRaycastLocationValid(Vector2, const Camera*) const { return blocksRaycasts; }

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& group) {
    allowed = group.interactable;
    return allowed;
  });
  return allowed;
}

float CanvasGroup::GroupAlpha(const SceneObject& object) {
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& group) {
    alpha *= group.alpha;
    return true;
  });
  return alpha;
}

}  // namespace Engine
