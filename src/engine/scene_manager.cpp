/*
 * Keeps the world's scene list, its active scene and the survivors' scene in step as scenes come
 * and go. Unloading happens in two stages: a scene leaves the loaded set at once, while its
 * objects wait for deferred destruction, so lookups filter on the loaded flag and not on mere
 * presence in the list. Asynchronous unloads queue an operation that CompleteUnloads finishes in a
 * later frame. Loads, unloads and searches run caller code midway, which is why they work on
 * copied lists and check Refs again afterwards.
 */
#include "engine/scene_manager.h"

#include <stdexcept>

#include "base/text.h"
#include "engine/world.h"

namespace Engine {
namespace {

// Returns a snapshot, so callers can create or unload scenes while walking it. Scenes already
// unloaded but not yet destroyed are left out, as is the survivors' scene.
std::vector<Scene*> LoadedScenes() {
  auto& world = detail::GetWorld();
  std::vector<Scene*> scenes;
  for (const auto& scene : world.scenes) {
    if (scene->IsLoaded() && scene.get() != world.survivors) scenes.push_back(scene.get());
  }
  return scenes;
}


}  // namespace

Scene& SceneManager::ActiveScene() {
  auto& world = detail::GetWorld();
  if (world.active && world.active->IsLoaded()) return *world.active;
  const auto loaded = LoadedScenes();
  // With no usable active scene, the oldest loaded one is chosen and remembered.
  world.active = loaded.empty() ? &CreateScene("Untitled") : loaded.front();
  return *world.active;
}

void SceneManager::SetActiveScene(Scene& scene) {
  if (!scene.IsLoaded()) throw std::invalid_argument("SetActiveScene: the scene is not loaded");
  if (&scene == detail::GetWorld().survivors) {
    throw std::invalid_argument("SetActiveScene: the survivors' scene cannot be active");
  }
  detail::GetWorld().active = &scene;
}

Scene& SceneManager::CreateScene(std::string name) {
  auto& world = detail::GetWorld();
  // Scene's constructor is private and open to this class as a friend; std::make_unique could not
  // call it.
  world.scenes.push_back(std::unique_ptr<Scene>(new Scene(std::move(name))));
  return *world.scenes.back();
}

Scene& SceneManager::LoadScene(std::string name, LoadSceneMode mode,
                               const std::function<void(Scene&)>& populate) {
  auto& world = detail::GetWorld();
  if (mode == LoadSceneMode::Single) {
    // The old scenes' objects are only marked for destruction here, so they still exist while the
    // new scene is populated.
    for (Scene* scene : LoadedScenes()) UnloadScene(*scene);
  }
  Scene& scene = CreateScene(std::move(name));
  // Populating may destroy the new scene; this Ref then tests false and sceneLoaded is not raised.
  const Ref<Scene> alive(&scene);
  if (mode == LoadSceneMode::Single || !world.active || !world.active->IsLoaded()) {
    world.active = &scene;
  }
  if (populate) {
    // Saved and put back, also when populate throws, so a load nested inside another returns to
    // the outer scene as target. The ConstructionScope closes inside the try block, while the
    // target is still this scene.
    Scene* previousTarget = world.creationTarget;
    world.creationTarget = &scene;
    try {
      ConstructionScope scope;
      populate(scene);
    } catch (...) {
      world.creationTarget = previousTarget;
      throw;
    }
    world.creationTarget = previousTarget;
  }
  if (alive) sceneLoaded.Invoke(scene, mode);
  return scene;
}

void SceneManager::UnloadScene(Scene& scene) {
  auto& world = detail::GetWorld();
  if (!scene.IsLoaded() || &scene == world.survivors) return;
  // Cleared before anything else, so a repeated unload returns early and the search below for a
  // new active scene cannot pick this one.
  scene.loaded_ = false;
  for (const auto& root : scene.RootObjects()) Object::Destroy(root.Get());
  Object::Destroy(&scene);
  if (world.active == &scene) {
    const auto loaded = LoadedScenes();
    world.active = loaded.empty() ? nullptr : loaded.front();
  }
  // Handlers can still use the scene, since its destruction is deferred.
  sceneUnloaded.Invoke(scene);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene& scene) {
  auto& world = detail::GetWorld();
  auto operation = std::make_shared<AsyncOperation>();
  // The survivors' scene is never unloaded: nothing to wait for.
  const Ref<Scene> waitFor = &scene == world.survivors ? Ref<Scene>() : Ref<Scene>(&scene);
  // Queued before the unload, so the operation is already pending while sceneUnloaded handlers
  // run.
  world.pendingUnloads.push_back({waitFor, world.clock.frameCount, operation});
  UnloadScene(scene);
  return operation;
}

void SceneManager::CompleteUnloads() {
  auto& world = detail::GetWorld();
  // Finished operations are gathered first and completed after the erase, because a handler that
  // queues another unload would otherwise change pendingUnloads in mid-walk.
  std::vector<std::shared_ptr<AsyncOperation>> done;
  // Both conditions are needed: an operation requested in frame 10 completes in frame 11 at the
  // earliest, even when its Ref is empty from the start, as for the survivors' scene.
  std::erase_if(world.pendingUnloads, [&](const detail::PendingUnload& pending) {
    // An unloaded scene stays reachable until the end of the frame that destroys it.
    if (pending.scene || world.clock.frameCount <= pending.requestFrame) return false;
    done.push_back(pending.operation);
    return true;
  });
  // Completion handlers may unload more scenes; those wait for a later frame.
  for (const auto& operation : done) operation->Complete();
}

std::size_t SceneManager::SceneCount() { return LoadedScenes().size(); }

Scene& SceneManager::GetSceneAt(std::size_t index) {
  const auto loaded = LoadedScenes();
  if (index >= loaded.size()) {
    throw std::out_of_range(Korvel::Format("scene index {0} is out of range ({1} loaded)", index,
                                           loaded.size()));
  }
  return *loaded[index];
}

// Names need not be unique: the earliest loaded match wins, and no match gives an empty Ref.
Ref<Scene> SceneManager::GetSceneByName(std::string_view name) {
  for (Scene* scene : LoadedScenes()) {
    if (scene->Name() == name) return Ref<Scene>(scene);
  }
  return {};
}

Scene& SceneManager::SurvivorScene() {
  auto& world = detail::GetWorld();
  if (!world.survivors) world.survivors = &CreateScene("DontDestroyOnLoad");
  return *world.survivors;
}

void SceneManager::DontDestroyOnLoad(SceneObject& object) {
  SceneObject& root = object.transform().Root().sceneObject();
  Scene& survivors = SurvivorScene();
  // A hierarchy already among the survivors keeps its place, so repeated calls change nothing.
  if (&root.scene() == &survivors) return;
  detail::Lifecycle::RemoveFromRoots(root);
  detail::Lifecycle::MoveTreeToScene(root, survivors);
  detail::Lifecycle::AddToScene(root, survivors);
}

namespace {

// Visits an object's components, then its children. True means that visit asked to stop and ends
// the whole search; false means that this subtree is finished or was skipped. An object being
// destroyed, or an inactive one when those are not wanted, hides its entire subtree.
bool VisitTree(SceneObject& object, bool includeInactive,
               const std::function<bool(Component&)>& visit) {
  if (object.DestroyRequested()) return false;
  if (!includeInactive && !object.ActiveInHierarchy()) return false;
  // A visit may destroy the object, so the Ref is tested before each further component and again
  // before the children are read.
  const Ref<SceneObject> alive(&object);
  for (std::size_t i = 0; i < object.ComponentCount() && alive; ++i) {
    Component& component = object.ComponentAt(i);
    if (!component.DestroyRequested() && visit(component)) return true;
  }
  if (!alive) return false;
  const auto children = object.transform().Children();
  for (Transform* child : children) {
    if (VisitTree(child->sceneObject(), includeInactive, visit)) return true;
  }
  return false;
}

}  // namespace

void SceneManager::VisitComponents(bool includeInactive,
                                   const std::function<bool(Component&)>& visit) {
  auto& world = detail::GetWorld();
  auto scenes = LoadedScenes();
  // Survivors come last, so FindObjectOfType prefers a match in an ordinary scene.
  if (world.survivors) scenes.push_back(world.survivors);
  for (Scene* scene : scenes) {
    for (const auto& root : scene->RootObjects()) {
      if (SceneObject* object = root.Get()) {
        if (VisitTree(*object, includeInactive, visit)) return;
      }
    }
  }
}

}  // namespace Engine
