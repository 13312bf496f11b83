#include "engine/scene.h"

#include <algorithm>

#include "engine/world.h"

namespace Engine {

Scene::~Scene() = default;

std::vector<Ref<SceneObject>> Scene::RootObjects() const {
  return {roots_.begin(), roots_.end()};
}

void Scene::DestroyNow() {
  auto& world = detail::GetWorld();
  loaded_ = false;
  // The list is emptied before the roots go, so each removal is not a search of the rest;
  // a root that a destruction hook adds meanwhile is taken by the next round (a bound keeps a
  // hook that always does from hanging).
  for (int round = 0; round < 64 && !roots_.empty(); ++round) {
    const auto roots = RootObjects();
    roots_.clear();
    for (const auto& root : roots) {
      if (SceneObject* object = root.Get()) detail::Lifecycle::DestroyObjectNow(*object);
    }
  }
  roots_.clear();
  if (world.active == this) world.active = nullptr;
  if (world.survivors == this) world.survivors = nullptr;
  if (world.creationTarget == this) world.creationTarget = nullptr;
  auto found = std::find_if(world.scenes.begin(), world.scenes.end(),
                            [&](const auto& owned) { return owned.get() == this; });
  if (found != world.scenes.end()) {
    std::unique_ptr<Scene> owned = std::move(*found);
    world.scenes.erase(found);
    owned.reset();
  }
}

}  // namespace Engine
