// SceneManager: the loaded scenes, the active one (where new objects go), loading that
// replaces or adds, unloading, the objects that survive scene changes, and searches over
// every loaded scene. A scene's content comes from whoever loads it (the asset loader builds
// it from a scene asset); here a load takes a function that fills the new scene. Main thread
// only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "engine/async_operation.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace Engine {

enum class LoadSceneMode {
  Single,    // unload every loaded scene first (survivors stay)
  Additive,  // keep the loaded scenes
};

class SceneManager {
 public:
  // The scene new objects go to; an empty "Untitled" scene is made when none is loaded.
  static Scene& ActiveScene();
  static void SetActiveScene(Scene& scene);

  // Adds an empty, loaded scene; it does not become active.
  static Scene& CreateScene(std::string name);
  // Makes a scene named `name` and calls `populate` on it inside a ConstructionScope, so
  // Awake and OnEnable of its objects run after it is built. Single mode unloads the other
  // scenes first and makes the new one active. Raises sceneLoaded.
  static Scene& LoadScene(std::string name, LoadSceneMode mode,
                          const std::function<void(Scene&)>& populate = {});
  // The scene stops being loaded now; its objects are destroyed at the end of the frame.
  // When it was active, the first loaded scene left becomes active. Raises sceneUnloaded.
  static void UnloadScene(Scene& scene);
  // Unloads the scene as UnloadScene does and answers an operation that completes at the start
  // of the first frame after its objects are gone (its `completed` event is raised there, and
  // routines awaiting it resume in that frame). A scene that is not loaded (or the survivors'
  // scene) gives an operation that completes at the start of the next frame.
  static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene& scene);
  // Completes the unload operations whose scenes are gone; the frame loop calls it at the start
  // of every frame.
  static void CompleteUnloads();

  // Loaded scenes in load order, without the survivors' scene.
  static std::size_t SceneCount();
  static Scene& GetSceneAt(std::size_t index);
  static Ref<Scene> GetSceneByName(std::string_view name);

  // Moves the root of `object`'s hierarchy to the survivors' scene, which no load or unload
  // touches.
  static void DontDestroyOnLoad(SceneObject& object);
  static Scene& SurvivorScene();

  // Components of type T in every loaded scene and the survivors' scene, scene by scene,
  // depth-first, skipping objects being destroyed; inactive ones only when asked.
  template <typename T>
  static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false);
  template <typename T>
  static Ref<T> FindObjectOfType(bool includeInactive = false);

  static inline Korvel::Event<Scene&, LoadSceneMode> sceneLoaded;
  static inline Korvel::Event<Scene&> sceneUnloaded;

 private:
  // Calls `visit` on each component as FindObjectsOfType orders them until it returns true.
  static void VisitComponents(bool includeInactive, const std::function<bool(Component&)>& visit);
};

template <typename T>
std::vector<Ref<T>> SceneManager::FindObjectsOfType(bool includeInactive) {
  std::vector<Ref<T>> found;
  VisitComponents(includeInactive, [&](Component& component) {
    if (auto* match = detail::ComponentAs<T>(&component)) found.emplace_back(match);
    return false;
  });
  return found;
}

template <typename T>
Ref<T> SceneManager::FindObjectOfType(bool includeInactive) {
  Ref<T> found;
  VisitComponents(includeInactive, [&](Component& component) {
    if (auto* match = detail::ComponentAs<T>(&component)) {
      found = Ref<T>(match);
      return true;
    }
    return false;
  });
  return found;
}

}  // namespace Engine
