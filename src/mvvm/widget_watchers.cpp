#include "mvvm/widget_watchers.h"

#include "engine/scene_object.h"

namespace Korvel::MVVM::Watcher {

void GameObjectActiveWatcher::OnValueChanged(bool value) { sceneObject().SetActive(value); }

void ToggleValueWatcher::OnValueChanged(bool value) {
  if (Target) Target->SetIsOn(value);
}

}  // namespace Korvel::MVVM::Watcher
