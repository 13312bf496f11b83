/*
 * Each enabling restarts one named timer that ends by deactivating the object.
 */
#include "ui/hide_self.h"

#include "engine/scene_object.h"

namespace Korvel {

void HideSelf::Hide() { sceneObject().SetActive(false); }

void HideSelf::OnEnable() {
  CancelInvoke("Hide");
  Invoke("Hide", ttl, Engine::OwnedCall(this, &HideSelf::Hide));
}

}  // namespace Korvel
