/*
 * Forwards each request to the shared AssetLoader, picking the asset type by template argument,
 * and hands the loader's handle straight back. It keeps no state, so the returned handle is all
 * the caller has to follow a request.
 */
#include "assets/addressable_manager.h"

using Engine::AssetLoader;

AddressableManager::TemplateHandle AddressableManager::LoadAssetAsync(const std::string& key) {
  return AssetLoader::Main().LoadAssetAsync<Engine::ObjectTemplate>(key);
}

Engine::AssetHandle<Engine::AssetPointer<Engine::SpriteAtlas>> AddressableManager::LoadSpriteAsync(
    const std::string& key) {
  return AssetLoader::Main().LoadAssetAsync<Engine::SpriteAtlas>(key);
}

Engine::AssetHandle<Engine::AssetPointer<Engine::Material>> AddressableManager::LoadMaterialAsync(
    const std::string& key) {
  return AssetLoader::Main().LoadAssetAsync<Engine::Material>(key);
}

AddressableManager::TemplateListHandle AddressableManager::LoadGameObjectsAsync(
    const std::string& key,
    std::function<void(const Engine::AssetPointer<Engine::ObjectTemplate>&)> callback) {
  // An empty callback is passed on unchanged.
  return AssetLoader::Main().LoadAssetsAsync<Engine::ObjectTemplate>(key, std::move(callback));
}

Engine::AssetHandle<Engine::Ref<Engine::SceneObject>> AddressableManager::LoadPrefabAsync(
    const std::string& key) {
  // Yields a scene object, not an asset pointer like the loads above.
  return AssetLoader::Main().InstantiateAsync(key);
}
