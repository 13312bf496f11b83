/*
 * Drives two scene objects from one bool, copying InvertObject first so that nothing reads the
 * watcher after its own SetActive call.
 */
#include "mvvm/invert_active_watcher.h"

namespace Korvel::MVVM::detail {

void InvertActive::OnValueChanged(bool value) {
  const Engine::Ref<Engine::SceneObject> invert = InvertObject;
  sceneObject().SetActive(value);
  if (invert) invert->SetActive(!value);
}

}  // namespace Korvel::MVVM::detail
