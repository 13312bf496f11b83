/*
 * Awake schedules Release through a delayed call, and Release destroys the owning scene object.
 */
#include "ui/destroy_self.h"

#include "engine/scene_object.h"

namespace Korvel {

void DestroySelf::Release() { Engine::Object::Destroy(&sceneObject()); }

void DestroySelf::Awake() {
  Invoke("Release", ttl, Engine::OwnedCall(this, &DestroySelf::Release));
}

}  // namespace Korvel
