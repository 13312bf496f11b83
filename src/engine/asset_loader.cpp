#include "engine/asset_loader.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/ordered_map.h"
#include "engine/object_builder.h"
#include "engine/platform.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"

namespace Engine {

namespace {

// Reference counts by kind and address, looked up by a view of the address so that a look-up
// copies no string.
using CountKey = std::pair<AssetKind, std::string>;
using CountView = std::pair<AssetKind, std::string_view>;
struct CountHash {
  using is_transparent = void;
  std::size_t operator()(const CountKey& key) const { return Korvel::TupleHash{}(key); }
  std::size_t operator()(const CountView& key) const { return Korvel::TupleHash{}(key); }
};
struct CountEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return a.first == b.first && std::string_view(a.second) == std::string_view(b.second);
  }
};

}  // namespace

struct AssetLoader::Impl : std::enable_shared_from_this<AssetLoader::Impl> {
  struct Request {
    AssetKind kind;
    std::string key;
    bool many = false;
    std::shared_ptr<detail::HandleStateBase> state;
    Deliver deliver;
    int priority = 0;
    int framesLeft = 1;  // frame updates until it completes
  };
  struct Instance {
    Ref<SceneObject> object;
    std::string templateAddress;
    std::weak_ptr<detail::HandleStateBase> handle;
  };

  std::filesystem::path contentRoot;
  std::shared_ptr<const AssetCatalog> catalog;
  std::vector<Request> pending;
  std::shared_ptr<detail::CompletionQueue> queue = std::make_shared<detail::CompletionQueue>();
  std::unordered_map<CountKey, int, CountHash, CountEqual> counts;
  std::vector<Instance> instances;
  // The objects of `instances`, so that releasing an object the loader did not make (most
  // are clones of loaded templates) is refused without a search.
  std::unordered_set<Ref<SceneObject>> instanceObjects;

  void AddInstance(Instance instance) {
    instanceObjects.insert(instance.object);
    instances.push_back(std::move(instance));
  }
  void EraseInstance(std::vector<Instance>::iterator at) {
    instanceObjects.erase(at->object);
    instances.erase(at);
  }
  std::vector<Instance>::iterator FindInstance(const Ref<SceneObject>& object) {
    if (!instanceObjects.contains(object)) return instances.end();
    return std::find_if(instances.begin(), instances.end(),
                        [&](const Instance& item) { return item.object == object; });
  }

  const AssetCatalog& Catalog() {
    if (!catalog) {
      catalog = AssetCatalog::LoadContentRoot(contentRoot.empty() ? Platform::BuiltinDirectory()
                                                                  : contentRoot);
    }
    return *catalog;
  }

  int Count(AssetKind kind, std::string_view address) const {
    const auto found = counts.find(CountView{kind, address});
    return found == counts.end() ? 0 : found->second;
  }

  void AddReference(AssetKind kind, const std::string& address) {
    if (const auto found = counts.find(CountView{kind, address}); found != counts.end()) {
      ++found->second;
    } else {
      counts.emplace(CountKey{kind, address}, 1);
    }
  }

  bool RemoveReference(AssetKind kind, const std::string& address) {
    const auto found = counts.find(CountView{kind, address});
    if (found == counts.end()) return false;
    if (--found->second == 0) counts.erase(found);
    return true;
  }

  // Removes the records of instances destroyed by other means; their template references are
  // given back, as the engine would on the instance's destruction.
  void ForgetDestroyedInstances() {
    std::erase_if(instances, [&](const Instance& instance) {
      if (instance.object) return false;
      RemoveReference(AssetKind::Template, instance.templateAddress);
      instanceObjects.erase(instance.object);
      return true;
    });
  }

  void Complete(Request& request) {
    auto& state = *request.state;
    if (state.released) return;
    std::vector<const AssetCatalog::Entry*> entries;
    std::string failure;
    try {
      const AssetCatalog& found = Catalog();
      if (request.many) {
        entries = found.FindAll(request.kind, request.key);
      } else if (const auto* entry = found.Find(request.kind, request.key)) {
        entries.push_back(entry);
      }
      if (entries.empty()) {
        // The same text as Format("no {0} at key '{1}'"), without parsing the pattern.
        failure = "no " + std::string(ToString(request.kind)) + " at key '" + request.key + "'";
      }
    } catch (const std::exception& error) {
      failure = error.what();
    }
    if (failure.empty()) {
      for (const auto* entry : entries) AddReference(entry->kind, entry->address);
    }
    Finish(state, request.deliver, entries, std::move(failure));
  }

  // Completes a single request for `entry`, which is loaded, within the request call; `count`
  // is the entry's reference count, found when the loader saw it was loaded.
  void CompleteAtOnce(detail::HandleStateBase& state, const AssetLoader::Deliver& deliver,
                      const AssetCatalog::Entry& entry, int& count) {
    ++count;
    const std::vector<const AssetCatalog::Entry*> entries{&entry};
    Finish(state, deliver, entries, {});
  }

  // Delivers the result of a request whose entries hold a reference each (none on `failure`),
  // then serves its subscribers. From the frame update, every subscriber is served; at once,
  // there is none yet.
  void Finish(detail::HandleStateBase& state, const AssetLoader::Deliver& deliver,
               const std::vector<const AssetCatalog::Entry*>& entries, std::string failure) {
    if (failure.empty()) {
      try {
        deliver(entries);
      } catch (const std::exception& error) {
        for (const auto* entry : entries) RemoveReference(entry->kind, entry->address);
        failure = error.what();
      }
    }
    state.done = true;
    if (failure.empty()) {
      state.status = AsyncOperationStatus::Succeeded;
      if (!state.onRelease) {
        if (entries.size() == 1) {
          // The entry lives as long as the loader state: its catalog never changes.
          state.onRelease = [owner = weak_from_this(), entry = entries.front()] {
            if (auto impl = owner.lock()) impl->RemoveReference(entry->kind, entry->address);
          };
        } else {
          std::vector<std::pair<AssetKind, std::string>> held;
          for (const auto* entry : entries) held.emplace_back(entry->kind, entry->address);
          state.onRelease = [owner = weak_from_this(), held = std::move(held)] {
            if (auto impl = owner.lock()) {
              for (const auto& [kind, address] : held) impl->RemoveReference(kind, address);
            }
          };
        }
      }
    } else {
      state.status = AsyncOperationStatus::Failed;
      state.error = AssetError{std::move(failure)};
      state.onRelease = nullptr;
    }
    state.ServeSubscribers(detail::HandleStateBase::Errors::Report);
  }

  // The entry of a single request when it is loaded, with its reference count; nullptr when
  // it is not (or the catalog is not read yet).
  const AssetCatalog::Entry* LoadedEntry(AssetKind kind, std::string_view key, int*& count) {
    if (!catalog) return nullptr;
    const AssetCatalog::Entry* found = catalog->Find(kind, key);
    if (!found) return nullptr;
    const auto held = counts.find(CountView{found->kind, found->address});
    if (held == counts.end() || held->second <= 0) return nullptr;
    count = &held->second;
    return found;
  }

  // Whether every asset of a request for several is loaded.
  bool AllLoaded(AssetKind kind, const std::string& key) {
    if (!catalog) return false;
    const auto entries = catalog->FindAll(kind, key);
    if (entries.empty()) return false;
    return std::all_of(entries.begin(), entries.end(), [&](const auto* entry) {
      return entry && Count(entry->kind, entry->address) > 0;
    });
  }
};

namespace {

std::vector<AssetLoader*>& LiveLoaders() {
  static std::vector<AssetLoader*> loaders;
  return loaders;
}

}  // namespace

AssetLoader& AssetLoader::Main() {
  static AssetLoader loader;
  return loader;
}

AssetLoader::AssetLoader() : impl_(std::make_shared<Impl>()) { LiveLoaders().push_back(this); }
AssetLoader::~AssetLoader() { std::erase(LiveLoaders(), this); }

void AssetLoader::UpdateAll() {
  // A loader made or destroyed by a completion callback joins or leaves from the next frame.
  const auto loaders = LiveLoaders();
  for (AssetLoader* loader : loaders) {
    if (std::find(LiveLoaders().begin(), LiveLoaders().end(), loader) != LiveLoaders().end()) {
      loader->Update();
    }
  }
}

void AssetLoader::SetContentRoot(std::filesystem::path contentRoot) {
  impl_ = std::make_shared<Impl>();
  impl_->contentRoot = std::move(contentRoot);
}

void AssetLoader::SetCatalog(std::shared_ptr<const AssetCatalog> catalog) {
  impl_ = std::make_shared<Impl>();
  impl_->catalog = std::move(catalog);
}

const AssetCatalog& AssetLoader::Catalog() { return impl_->Catalog(); }

void AssetLoader::Start(AssetKind kind, const std::string& key, bool many,
                        std::shared_ptr<detail::HandleStateBase> state, Deliver deliver,
                        std::optional<AssetCompletion> completion, int priority) {
  state->key = key;
  state->queue = impl_->queue;
  if (completion.value_or(defaultCompletion_) == AssetCompletion::AtOnceWhenLoaded) {
    if (!many) {
      int* count = nullptr;
      if (const AssetCatalog::Entry* found = impl_->LoadedEntry(kind, key, count)) {
        state->completedAtOnce = true;
        impl_->CompleteAtOnce(*state, deliver, *found, *count);
        return;
      }
    } else if (impl_->AllLoaded(kind, key)) {
      state->completedAtOnce = true;
      Impl::Request request{kind, key, many, std::move(state), std::move(deliver), priority, 1};
      impl_->Complete(request);
      return;
    }
  }
  impl_->pending.push_back({kind, key, many, std::move(state), std::move(deliver), priority,
                            kind == AssetKind::Scene ? sceneLoadFrames_ : 1});
}

void AssetLoader::Update() {
  // Late subscribers first: those added while this frame's requests complete wait for the
  // next frame, as their requests' own completion did.
  impl_->queue->Serve();
  impl_->ForgetDestroyedInstances();
  auto batch = std::exchange(impl_->pending, {});
  std::stable_sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) {
    return a.priority > b.priority;
  });
  // Keep the loader state alive even if a completion callback resets this loader.
  const auto impl = impl_;
  for (auto& request : batch) {
    if (--request.framesLeft > 0) impl->pending.push_back(std::move(request));
    else impl->Complete(request);
  }
}

std::size_t AssetLoader::PendingCount() const { return impl_->pending.size(); }

int AssetLoader::ReferenceCount(AssetKind kind, const std::string& address) const {
  return impl_->Count(kind, address);
}

bool AssetLoader::ReleaseAsset(const std::shared_ptr<const void>& asset) {
  if (!asset || !impl_->catalog) return false;
  for (const auto& entry : impl_->catalog->entries()) {
    if (entry.asset == asset) return impl_->RemoveReference(entry.kind, entry.address);
  }
  return false;
}

AssetHandle<Ref<SceneObject>> AssetLoader::InstantiateAsync(
    const std::string& key, Transform* parent, std::optional<AssetCompletion> completion) {
  auto state = std::make_shared<detail::HandleState<Ref<SceneObject>>>();
  Ref<Transform> parentRef = parent ? Ref<Transform>(parent) : Ref<Transform>();
  const bool hasParent = parent != nullptr;
  std::weak_ptr<Impl> weakImpl = impl_;
  Start(AssetKind::Template, key, false, state,
        [raw = state.get(), parentRef, hasParent, weakImpl](const Entries& entries) {
          if (hasParent && !parentRef) throw std::runtime_error("the parent was destroyed");
          const auto& entry = *entries.front();
          const auto& asset = *std::static_pointer_cast<const ObjectTemplate>(entry.asset);
          Ref<SceneObject> object = ObjectBuilder::Instantiate(asset, parentRef.Get());
          raw->result = object;
          auto impl = weakImpl.lock();
          impl->AddInstance({object, entry.address, raw->weak_from_this()});
          // Releasing the handle releases the instance, and with it the template.
          raw->onRelease = [weakImpl, object] {
            if (auto owner = weakImpl.lock()) {
              if (const auto it = owner->FindInstance(object); it != owner->instances.end()) {
                const std::string address = it->templateAddress;
                owner->EraseInstance(it);
                if (object) SceneObject::Destroy(object.Get());
                owner->RemoveReference(AssetKind::Template, address);
              }
            }
          };
        },
        completion);
  return AssetHandle<Ref<SceneObject>>(state);
}

bool AssetLoader::ReleaseInstance(const Ref<SceneObject>& instance) {
  if (!instance) return false;
  const auto found = impl_->FindInstance(instance);
  if (found == impl_->instances.end()) return false;
  if (auto handle = found->handle.lock()) {
    handle->Release();  // runs the hook above: destroys, forgets, releases the template
    return true;
  }
  const std::string address = found->templateAddress;
  impl_->EraseInstance(found);
  SceneObject::Destroy(instance.Get());
  impl_->RemoveReference(AssetKind::Template, address);
  return true;
}

bool AssetLoader::IsInstance(const Ref<SceneObject>& object) const {
  if (!object) return false;
  return impl_->instanceObjects.contains(object);
}

AssetHandle<SceneInstance> AssetLoader::LoadSceneAsync(const std::string& key,
                                                       LoadSceneMode mode, bool activateOnLoad,
                                                       int priority) {
  auto state = std::make_shared<detail::HandleState<SceneInstance>>();
  Start(AssetKind::Scene, key, false, state,
        [raw = state.get(), mode, activateOnLoad](const Entries& entries) {
          const auto& entry = *entries.front();
          const auto& asset = *std::static_pointer_cast<const SceneAsset>(entry.asset);
          SceneInstance instance;
          instance.address_ = entry.address;
          instance.activated_ = activateOnLoad;
          Scene& scene = SceneManager::LoadScene(asset.name, mode, [&](Scene&) {
            for (const auto& root : ObjectBuilder::BuildScene(asset)) {
              // Held back roots wait, inactive, for Activate; their Awake waits with them.
              if (!activateOnLoad && root->ActiveSelf()) {
                root->SetActive(false);
                instance.roots_.push_back(root);
              }
            }
          });
          instance.scene_ = Ref<Scene>(&scene);
          raw->result = std::move(instance);
        },
        AssetCompletion::NextFrame, priority);
  return AssetHandle<SceneInstance>(state);
}

void SceneInstance::Activate() {
  if (activated_) return;
  activated_ = true;
  for (const auto& root : std::exchange(roots_, {})) {
    if (root) root->SetActive(true);
  }
}

}  // namespace Engine
