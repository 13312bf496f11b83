/*
 * Builds scene objects from loaded templates and removes them again. ReleaseObject acts at once,
 * while DisposeObject leaves the removal to a component and turns to ReleaseObject only for
 * inactive objects without a lifetime.
 */
#include "battle/field/scene_clone.h"

#include <stdexcept>

#include "base/text.h"
#include "engine/asset_loader.h"
#include "engine/object_builder.h"
#include "ui/self_destruct.h"

namespace Battle {

const Engine::ObjectTemplate& RequireTemplate(const AddressableManager::TemplateHandle& handle) {
  // A request that has not finished yet counts as failed too, so call this only after completion.
  if (handle.Status() != Engine::AsyncOperationStatus::Succeeded || !handle.Result()) {
    throw std::runtime_error(Korvel::Format("template {0} failed to load: {1}", handle.Key(),
                                            handle.OperationException().message));
  }
  return *handle.Result();
}

Engine::Ref<Engine::SceneObject> CloneTemplate(const Engine::ObjectTemplate& source,
                                               Engine::Transform* parent) {
  return Engine::ObjectBuilder::Instantiate(source, parent);
}

void ReleaseObject(const Engine::Ref<Engine::SceneObject>& object) {
  if (!object) return;
  if (!Engine::AssetLoader::Main().ReleaseInstance(object)) Engine::Object::Destroy(object.Get());
}

void DisposeObject(const Engine::Ref<Engine::SceneObject>& object, float lifetime) {
  Engine::SceneObject* target = object.Get();
  // An object already due for destruction needs no second removal.
  if (target == nullptr || target->DestroyRequested()) return;
  // With a positive lifetime even an inactive object gets the component.
  if (!target->ActiveInHierarchy() && lifetime <= 0) {
    ReleaseObject(object);
    return;
  }
  target->AddComponent<SelfDestruct>()->lifetime = lifetime;
}

}  // namespace Battle
