/*
 * Starts asset and scene loads on the main asset loader and routes each finished handle through
 * OnDone, which logs a failure or passes the result to the caller's callback. The load methods
 * differ just in the request they start. The two release overloads hand a template or an instance
 * back to the same loader, through different calls.
 */
#include "assets/addressables_loader.h"

#include "core/log.h"

namespace Korvel {
namespace {

// Calls `callback` with the result on success; logs the failure otherwise.
template <typename T, typename Callback>
void OnDone(Engine::AssetHandle<T> handle, Callback callback) {
  // The callback moves into the completion handler because the load may finish after the Load
  // method has returned.
  handle.Completed().Add([callback = std::move(callback)](const Engine::AssetHandle<T>& done) {
    if (done.Status() != Engine::AsyncOperationStatus::Succeeded) {
      Log::Errorf("Load {0} failed: {1}", done.Key(), done.OperationException());
      return;
    }
    // An empty std::function is accepted; calling one would throw std::bad_function_call, so the
    // result is dropped instead.
    if (callback) callback(done.Result());
  });
}

}  // namespace

void AddressablesLoader::LoadGameObjectAsync(const std::string& key,
                                             std::function<void(const Template&)> callback) {
  OnDone(Engine::AssetLoader::Main().LoadAssetAsync<Engine::ObjectTemplate>(key),
         std::move(callback));
}

void AddressablesLoader::LoadGameObjectsAsync(
    const std::string& key, std::function<void(const std::vector<Template>&)> callback) {
  OnDone(Engine::AssetLoader::Main().LoadAssetsAsync<Engine::ObjectTemplate>(key),
         std::move(callback));
}

void AddressablesLoader::LoadSceneAsync(
    const std::string& key, Engine::LoadSceneMode mode,
    std::function<void(const Engine::SceneInstance&)> callback) {
  OnDone(Engine::AssetLoader::Main().LoadSceneAsync(key, mode, true, kSceneLoadPriority),
         std::move(callback));
}

void AddressablesLoader::ReleaseGameObject(const Template& gameObject) {
  Engine::AssetLoader::Main().ReleaseAsset(gameObject);
}

void AddressablesLoader::ReleaseGameObject(const Engine::Ref<Engine::SceneObject>& gameObject) {
  Engine::AssetLoader::Main().ReleaseInstance(gameObject);
}

}  // namespace Korvel
