#include "ui/self_destruct.h"

#include "engine/asset_loader.h"
#include "engine/scene_object.h"

void SelfDestruct::Release() {
  Engine::Ref<Engine::SceneObject> object(&sceneObject());
  if (!Engine::AssetLoader::Main().ReleaseInstance(object)) Engine::Object::Destroy(object);
}

void SelfDestruct::Start() {
  // Held by its Ref alone, the call is small enough that neither storing nor running it
  // allocates; it does nothing once this component is gone.
  Invoke("Release", lifetime, [self = Engine::Ref<SelfDestruct>(this)] {
    if (SelfDestruct* alive = self.Get()) alive->Release();
  });
}
