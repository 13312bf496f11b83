/*
 * Resolves a scene path into the guide finger's target. An empty path clears the target, while a
 * path that finds nothing usable is logged and returns before SetTarget, so the previous target
 * stays.
 */
#include "mvvm/guide_finger_watchers.h"

#include "core/log.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"

namespace Korvel::MVVM::Watcher {

void GuideFingerTargetWatcher::OnValueChanged(std::string path) {
  if (!Target) return;
  if (path.empty()) {
    Target->RemoveTarget();
    return;
  }
  const Engine::Ref<Engine::SceneObject> found = Engine::SceneObject::Find(path);
  if (!found) {
    Log::Errorf("{0} not found", path);
    return;
  }
  auto* rect = dynamic_cast<Engine::RectTransform*>(&found->transform());
  if (rect == nullptr) {
    Log::Errorf("{0} require RectTransform", path);
    return;
  }
  Target->SetTarget(Engine::Ref<Engine::RectTransform>(rect));
}

}  // namespace Korvel::MVVM::Watcher
