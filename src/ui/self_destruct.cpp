#include "ui/self_destruct.h"

#include "engine/asset_loader.h"
#include "engine/scene_object.h"

void SelfDestruct::Release() {
  Engine::Ref<Engine::SceneObject> object(&sceneObject());
  if (!Engine::AssetLoader::Main().ReleaseInstance(object)) Engine::Object::Destroy(object);
}

void SelfDestruct::Start() {
  Invoke("Release", lifetime, Engine::OwnedCall(this, &SelfDestruct::Release));
}
