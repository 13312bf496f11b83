/*
 * Declares two script classes of static functions for asset loading. Each Static entry ties a
 * script name to a C++ function, so changing a string breaks the scripts that call it, while a C++
 * rename does not.
 */
#include "assets/assets_bind.h"

#include <functional>
#include <string>

#include "assets/addressable_manager.h"
#include "assets/addressables_loader.h"
#include "engine/asset_handle.h"
#include "engine/asset_loader.h"
#include "lua/bind/class.h"

namespace Korvel {

using namespace Engine;
using LuaBind::Class;

void BindAssets(lua_State* L) {
  Class<AddressableManager>(L, "AddressableManager")
      .Static("LoadAssetAsync", &AddressableManager::LoadAssetAsync)
      .Static("LoadSpriteAsync", &AddressableManager::LoadSpriteAsync)
      .Static("LoadMaterialAsync", &AddressableManager::LoadMaterialAsync)
      .Static("LoadGameObjectsAsync",
              [](const std::string& key, std::function<void(const AssetPointer<ObjectTemplate>&)> callback) {
                // The callback here takes a single template, unlike the list that
                // AddressablesLoader's function of the same name delivers.
                return AddressableManager::LoadGameObjectsAsync(key, std::move(callback));
              })
      .Static("LoadPrefabAsync", &AddressableManager::LoadPrefabAsync);

  using Template = AddressablesLoader::Template;
  // ReleaseGameObject is overloaded, so Of names each signature; both go under one script name.
  Class<AddressablesLoader>(L, "Korvel.AddressablesLoader")
      .Static("LoadGameObjectAsync", &AddressablesLoader::LoadGameObjectAsync)
      .Static("LoadGameObjectsAsync", &AddressablesLoader::LoadGameObjectsAsync)
      .Static("LoadSceneAsync", &AddressablesLoader::LoadSceneAsync)
      .Static("ReleaseGameObject", LuaBind::Of<void(const Template&)>(&AddressablesLoader::ReleaseGameObject),
              LuaBind::Of<void(const Ref<SceneObject>&)>(&AddressablesLoader::ReleaseGameObject));
}

}  // namespace Korvel
