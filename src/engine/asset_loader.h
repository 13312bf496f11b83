// The engine's asynchronous loader of addressed assets. It finds assets in the asset catalog
// of its content root by key (an address, or a label naming several templates), completes
// requests from its frame update (see asset_handle.h for when completion is raised), keeps a
// reference count per loaded asset, instantiates templates — tracking the instances so that
// releasing one releases its template — and loads scenes singly (replacing the loaded
// scenes; objects marked to survive stay) or additively, in priority order. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/asset_catalog.h"
#include "engine/asset_handle.h"
#include "engine/asset_types.h"
#include "engine/field_codec.h"
#include "engine/object_node.h"
#include "engine/ref.h"
#include "engine/scene_manager.h"

namespace Engine {

class Scene;
class SceneObject;
class Transform;

// A scene loaded by the loader. `Activate` makes its root objects active (those authored
// active) when the load was made with activateOnLoad false; it does nothing for an activated
// scene.
class SceneInstance {
 public:
  SceneInstance() = default;
  // The scene, or nullptr once it is unloaded and gone.
  Scene* scene() const { return scene_.Get(); }
  const std::string& address() const { return address_; }
  bool IsActivated() const { return activated_; }
  bool IsValid() const { return static_cast<bool>(scene_); }
  void Activate();

 private:
  friend class AssetLoader;
  Ref<Scene> scene_;
  std::string address_;
  bool activated_ = false;
  std::vector<Ref<SceneObject>> roots_;  // the roots to activate
};

template <typename A>
using AssetPointer = std::shared_ptr<const A>;

class AssetLoader {
 public:
  // The loader the system's front ends use. Its catalog is read on first need from its content
  // root, by default Platform::BuiltinDirectory().
  static AssetLoader& Main();

  AssetLoader();
  ~AssetLoader();
  AssetLoader(const AssetLoader&) = delete;
  AssetLoader& operator=(const AssetLoader&) = delete;

  // Forgets every request, count and instance record, and reads the catalog afresh on next
  // need from `contentRoot`.
  void SetContentRoot(std::filesystem::path contentRoot);
  // Uses `catalog` from now on (forgetting the state as SetContentRoot does).
  void SetCatalog(std::shared_ptr<const AssetCatalog> catalog);
  // The catalog, read now if not yet read; throws CatalogError when it cannot be read.
  const AssetCatalog& Catalog();

  // How requests complete for assets that are already loaded, when the request does not say.
  void SetDefaultCompletion(AssetCompletion completion) { defaultCompletion_ = completion; }
  AssetCompletion DefaultCompletion() const { return defaultCompletion_; }

  // The asset of type A (Sprite, SpriteAtlas, Material, AudioClip, ObjectTemplate; scenes load
  // through LoadSceneAsync) at `key`. Fails when no such asset has that address.
  template <typename A>
  AssetHandle<AssetPointer<A>> LoadAssetAsync(const std::string& key,
                                              std::optional<AssetCompletion> completion = {});

  // Every asset of type A the key names (the one at that address, or all carrying that
  // label). `perAsset`, when given, is called for each in catalog order before the handle
  // completes. Fails when the key names none.
  template <typename A>
  AssetHandle<std::vector<AssetPointer<A>>> LoadAssetsAsync(
      const std::string& key, std::function<void(const AssetPointer<A>&)> perAsset = {},
      std::optional<AssetCompletion> completion = {});

  // A new instance of the template at `key`, under `parent` (or a root object of the active
  // scene), keeping the template's local placement. Releasing the instance (ReleaseInstance,
  // or releasing the handle) destroys it and releases the template.
  AssetHandle<Ref<SceneObject>> InstantiateAsync(const std::string& key,
                                                 Transform* parent = nullptr,
                                                 std::optional<AssetCompletion> completion = {});
  // Destroys `instance` and releases its template when the loader made it; returns whether it
  // did. False for anything else (objects the loader did not make, destroyed objects).
  bool ReleaseInstance(const Ref<SceneObject>& instance);
  bool IsInstance(const Ref<SceneObject>& object) const;

  // Loads the scene at `key`. Single mode unloads every loaded scene first (objects marked to
  // survive scene changes stay). Pending scene loads are served highest priority first.
  AssetHandle<SceneInstance> LoadSceneAsync(const std::string& key,
                                            LoadSceneMode mode = LoadSceneMode::Single,
                                            bool activateOnLoad = true, int priority = 100);

  // Releases one reference of an asset obtained from this loader (a template, atlas, ...):
  // the counterpart of releasing the handle that delivered it. Returns false for an asset with
  // no reference left.
  bool ReleaseAsset(const std::shared_ptr<const void>& asset);

  // References held on the asset of that kind at that address (0 when not loaded).
  int ReferenceCount(AssetKind kind, const std::string& address) const;

  // How many frame updates a scene load takes: 1 (the default) completes it in the next
  // frame's update, as every request; more stand in for a heavy scene, so code that loads one
  // can be run against a load that is slower than its other work. Values below 1 count as 1.
  void SetSceneLoadFrames(int frames) { sceneLoadFrames_ = frames < 1 ? 1 : frames; }

  // Runs once per frame (the runtime calls it for every live loader, at the start of the
  // frame): completes the requests made before this frame, then serves late subscribers.
  void Update();
  // Update of every live loader, in the order they were made.
  static void UpdateAll();
  // Requests not yet completed.
  std::size_t PendingCount() const;

 private:
  struct Impl;
  using Entries = std::vector<const AssetCatalog::Entry*>;
  // Fills the handle's result from the entries the key named; may throw to fail the request.
  using Deliver = std::function<void(const Entries&)>;

  // Starts a request for the assets of `kind` at `key` (every one under a label when `many`),
  // completing at once when allowed and loaded, else in a later Update.
  void Start(AssetKind kind, const std::string& key, bool many,
             std::shared_ptr<detail::HandleStateBase> state, Deliver deliver,
             std::optional<AssetCompletion> completion, int priority = 0);

  std::shared_ptr<Impl> impl_;
  AssetCompletion defaultCompletion_ = AssetCompletion::NextFrame;
  int sceneLoadFrames_ = 1;
};

}  // namespace Engine

namespace Engine {

template <typename A>
AssetHandle<AssetPointer<A>> AssetLoader::LoadAssetAsync(
    const std::string& key, std::optional<AssetCompletion> completion) {
  auto state = std::make_shared<detail::HandleState<AssetPointer<A>>>();
  Start(AssetKindOf<A>::value, key, false, state,
        [raw = state.get()](const Entries& entries) {
          raw->result = std::static_pointer_cast<const A>(entries.front()->asset);
        },
        completion);
  return AssetHandle<AssetPointer<A>>(state);
}

template <typename A>
AssetHandle<std::vector<AssetPointer<A>>> AssetLoader::LoadAssetsAsync(
    const std::string& key, std::function<void(const AssetPointer<A>&)> perAsset,
    std::optional<AssetCompletion> completion) {
  auto state = std::make_shared<detail::HandleState<std::vector<AssetPointer<A>>>>();
  Start(AssetKindOf<A>::value, key, true, state,
        [raw = state.get(), perAsset = std::move(perAsset)](const Entries& entries) {
          for (const auto* entry : entries) {
            auto asset = std::static_pointer_cast<const A>(entry->asset);
            raw->result.push_back(asset);
            if (perAsset) perAsset(asset);
          }
        },
        completion);
  return AssetHandle<std::vector<AssetPointer<A>>>(state);
}

}  // namespace Engine
