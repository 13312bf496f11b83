// The battle's front end to the asset loader: each operation starts a request and returns its
// handle at once; the caller attaches its own completion handling and releases what it
// loaded. Nothing is logged here. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/asset_loader.h"

class AddressableManager {
 public:
  using TemplateHandle = Engine::AssetHandle<Engine::AssetPointer<Engine::ObjectTemplate>>;
  using TemplateListHandle =
      Engine::AssetHandle<std::vector<Engine::AssetPointer<Engine::ObjectTemplate>>>;

  // The object template at `key` (the template, not an instance).
  static TemplateHandle LoadAssetAsync(const std::string& key);
  // The sprite atlas at `key`.
  static Engine::AssetHandle<Engine::AssetPointer<Engine::SpriteAtlas>> LoadSpriteAsync(
      const std::string& key);
  static Engine::AssetHandle<Engine::AssetPointer<Engine::Material>> LoadMaterialAsync(
      const std::string& key);
  // Every object template under `key`; `callback`, when given, is called once per template as
  // each one loads, before the handle completes.
  static TemplateListHandle LoadGameObjectsAsync(
      const std::string& key,
      std::function<void(const Engine::AssetPointer<Engine::ObjectTemplate>&)> callback = {});
  // A new instance of the template at `key`, with no parent and its own local placement,
  // tracked by the loader so that releasing the instance releases the template.
  static Engine::AssetHandle<Engine::Ref<Engine::SceneObject>> LoadPrefabAsync(
      const std::string& key);
};
