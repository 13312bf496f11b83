// The scripts' front end to the asset loader: each load takes a completion callback, called
// only on success; a failed request logs "Load {key} failed: {error}" at Error level instead.
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/asset_loader.h"

namespace Korvel {

class AddressablesLoader {
 public:
  using Template = Engine::AssetPointer<Engine::ObjectTemplate>;

  // Loads the object template at `key`; calls `callback` (when given) with it.
  static void LoadGameObjectAsync(const std::string& key,
                                  std::function<void(const Template&)> callback);
  // Loads every object template under `key`; calls `callback` (when given) with the list.
  static void LoadGameObjectsAsync(const std::string& key,
                                   std::function<void(const std::vector<Template>&)> callback);
  // Loads the scene at `key` in `mode`, activating it when loaded, at load priority 100;
  // calls `callback` (when given) with the loaded scene.
  static void LoadSceneAsync(const std::string& key, Engine::LoadSceneMode mode,
                             std::function<void(const Engine::SceneInstance&)> callback);

  // Releases an object template obtained from the loader.
  static void ReleaseGameObject(const Template& gameObject);
  // Releases an instance made by the loader (destroying it); other objects are left alone.
  static void ReleaseGameObject(const Engine::Ref<Engine::SceneObject>& gameObject);

  static constexpr int kSceneLoadPriority = 100;
};

}  // namespace Korvel
