#include "ui/destroy_self.h"

#include "engine/scene_object.h"

namespace Korvel {

void DestroySelf::Release() { Engine::Object::Destroy(&sceneObject()); }

void DestroySelf::Awake() {
  Invoke("Release", ttl, [this] { Release(); });
}

}  // namespace Korvel
