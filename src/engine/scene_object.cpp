/*
 * Builds scene objects, attaches their components, finds objects by name, path or tag, and batches
 * lifecycle hooks. Create stores the object in the world's list, joins it to a scene and gives it
 * its transform through Attach, the path AddComponent takes too. Activation, layer and lifecycle
 * effects are handed to detail::Lifecycle and Collider once the new state is stored.
 * ConstructionScope counts its nesting in the world, and the outermost destructor refreshes the
 * components queued meanwhile.
 */
#include "engine/scene_object.h"

#include <stdexcept>

#include "base/text.h"
#include "engine/box_collider.h"
#include "engine/rect_transform.h"
#include "engine/scene_manager.h"
#include "engine/world.h"

namespace Engine {

SceneObject::SceneObject(std::string name, Scene& scene) : name_(std::move(name)), scene_(&scene) {}

// The transform sits at index 0, so it goes last and the other components are destroyed while it
// still exists.
SceneObject::~SceneObject() {
  // Components go before the object's own handle, last one first.
  while (!components_.empty()) components_.pop_back();
}

Ref<SceneObject> SceneObject::Create(std::string name, TransformKind kind) {
  auto& world = detail::GetWorld();
  Scene& scene = world.creationTarget ? *world.creationTarget : SceneManager::ActiveScene();
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name), scene));
  SceneObject* object = owned.get();
  // Read before push_back, so it is the index the object is about to get: with 5 objects stored,
  // slot 5.
  object->poolSlot_ = world.objects.size();
  world.objects.push_back(std::move(owned));
  detail::Lifecycle::AddToScene(*object, scene);
  // Room for the transform and the few components most objects get, in one allocation.
  object->components_.reserve(4);
  if (kind == TransformKind::Rect) {
    object->Attach(std::make_unique<RectTransform>());
  } else {
    object->Attach(std::unique_ptr<Transform>(new Transform()));
  }
  return Ref<SceneObject>(object);
}

Ref<Component> SceneObject::Attach(std::unique_ptr<Component> component) {
  if (!component || destroying_) return {};
  auto& world = detail::GetWorld();
  if (component->isTransform_) {
    auto* incoming = static_cast<Transform*>(component.get());
    if (!transform_) {
      // The first transform falls through to push_back below, which puts it at index 0, where the
      // swap further down expects it.
      transform_ = incoming;
    } else if (dynamic_cast<RectTransform*>(incoming) && !dynamic_cast<RectTransform*>(transform_)) {
      // A plain transform turns into a RectTransform in place: same place, same hierarchy.
      incoming->owner_ = this;
      incoming->TakeOver(*transform_);
      // transform_ is redirected before the old transform is destroyed, so it never points at a
      // dead one.
      transform_ = incoming;
      components_[0].swap(component);  // `component` now owns the previous transform
      component.reset();
      Component* added = components_[0].get();
      const Ref<Component> result(added);
      detail::Lifecycle::Refresh(*added);
      return result;
    } else {
      // The object keeps the transform it has: the incoming one is dropped, and the caller gets a
      // handle to the existing one.
      return Ref<Component>(transform_);
    }
  } else if (component->RequiresRectTransform() && !dynamic_cast<RectTransform*>(transform_)) {
    // The transform is converted before the component is stored, so the component's first hook
    // already finds a RectTransform.
    Attach(std::make_unique<RectTransform>());
  }
  Component* added = component.get();
  added->owner_ = this;
  components_.push_back(std::move(component));
  // Transforms have no per-frame hooks; keeping them out of the pass list halves a frame's
  // walk over a typical scene.
  if (!added->isTransform_) {
    detail::Lifecycle::List(*added);
    detail::Lifecycle::AddToStartOrder(*added);
  }
  // The handle is made before Refresh, because hooks that run there may destroy the component and
  // leave `added` dangling.
  const Ref<Component> result(added);
  detail::Lifecycle::Refresh(*added);
  return result;
}

Ref<Component> SceneObject::AddComponent(std::unique_ptr<Component> component) {
  return Attach(std::move(component));
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  detail::Lifecycle::RefreshTree(*this);
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    throw std::out_of_range(Korvel::Format("layer {0} is outside 0-31", layer));
  }
  if (layer_ == layer) return;
  layer_ = layer;
  Collider::LayerChanged(*this);
}

void SceneObject::SetLayerRecursively(int layer) {
  // Runs first, so a bad layer throws before any descendant is touched. Children are visited even
  // when this object already had the layer.
  SetLayer(layer);
  for (Transform* child : transform_->Children()) child->sceneObject().SetLayerRecursively(layer);
}

void SceneObject::DestroyNow() { detail::Lifecycle::DestroyObjectNow(*this); }

namespace {

SceneObject* FindByName(SceneObject& object, std::string_view name) {
  // An inactive object hides its whole subtree from the search, since nothing below it can be
  // active.
  if (!object.ActiveInHierarchy()) return nullptr;
  if (object.Name() == name) return &object;
  for (Transform* child : object.transform().Children()) {
    if (SceneObject* found = FindByName(child->sceneObject(), name)) return found;
  }
  return nullptr;
}

SceneObject* FindByTag(SceneObject& object, std::string_view tag) {
  if (!object.ActiveInHierarchy()) return nullptr;
  if (object.CompareTag(tag)) return &object;
  for (Transform* child : object.transform().Children()) {
    if (SceneObject* found = FindByTag(child->sceneObject(), tag)) return found;
  }
  return nullptr;
}

// Calls `visit` on each live root until one returns an object. The survivors scene is kept out of
// the first loop and appended, so its objects are found only when no other loaded scene has a
// match.
template <typename Visit>
SceneObject* SearchLoadedRoots(Visit visit) {
  auto& world = detail::GetWorld();
  std::vector<Scene*> scenes;
  for (const auto& scene : world.scenes) {
    if (scene->IsLoaded() && scene.get() != world.survivors) scenes.push_back(scene.get());
  }
  if (world.survivors) scenes.push_back(world.survivors);
  for (Scene* scene : scenes) {
    for (const auto& root : scene->RootObjects()) {
      if (SceneObject* object = root.Get(); object && !object->DestroyRequested()) {
        if (SceneObject* found = visit(*object)) return found;
      }
    }
  }
  return nullptr;
}

}  // namespace

// A name without a slash matches at any depth, while a path is anchored at a root.
// "Canvas/Panel/Button" splits into root "Canvas" and rest "Panel/Button"; "/Canvas" leaves the
// rest empty and matches the root itself. When a root has the right name but lacks the rest of the
// path, the search goes on to the next root.
Ref<SceneObject> SceneObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.empty()) return {};
  const auto slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    return SearchLoadedRoots([&](SceneObject& root) { return FindByName(root, nameOrPath); });
  }
  std::string_view path = nameOrPath;
  if (path.front() == '/') path.remove_prefix(1);
  const auto split = path.find('/');
  const std::string_view rootName = path.substr(0, split);
  const std::string_view rest = split == std::string_view::npos ? std::string_view() : path.substr(split + 1);
  return SearchLoadedRoots([&](SceneObject& root) -> SceneObject* {
    if (root.Name() != rootName || !root.ActiveInHierarchy()) return nullptr;
    if (rest.empty()) return &root;
    Transform* found = root.transform().Find(rest);
    return found && found->sceneObject().ActiveInHierarchy() ? &found->sceneObject() : nullptr;
  });
}

Ref<SceneObject> SceneObject::FindWithTag(std::string_view tag) {
  return SearchLoadedRoots([&](SceneObject& root) { return FindByTag(root, tag); });
}

ConstructionScope::ConstructionScope() { ++detail::GetWorld().constructionDepth; }

ConstructionScope::~ConstructionScope() {
  auto& world = detail::GetWorld();
  if (--world.constructionDepth > 0) return;
  // Repeats because hooks run by Refresh may queue more components.
  while (!world.constructionQueue.empty()) {
    // The two lists trade places, so neither is allocated again for the next scope.
    auto queue = std::move(world.constructionSpare);
    // Hooks now append to the other list, so the loop below never iterates over a vector that is
    // growing.
    queue.swap(world.constructionQueue);
    for (const auto& ref : queue) {
      // A component destroyed while it waited yields null and is skipped.
      if (Component* component = ref.Get()) detail::Lifecycle::Refresh(*component);
    }
    queue.clear();
    // A hook's own scope may have returned a buffer already; the larger one is kept.
    if (queue.capacity() > world.constructionSpare.capacity()) world.constructionSpare = std::move(queue);
  }
}

}  // namespace Engine
