// SceneObject: a named node of a scene with an active flag, a layer (0-31), a tag, a
// transform and components. Its scene owns it; it owns its components. Everyone else holds
// Ref<SceneObject>. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/event.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ref.h"
#include "engine/transform.h"

namespace Engine {

class Scene;

enum class TransformKind { Plain, Rect };

class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  // A new active object with only a transform, as the last root of the active scene.
  static Ref<SceneObject> Create(std::string name = "New Object",
                                 TransformKind kind = TransformKind::Plain);
  // The first active object with that name, or found by a path of names from a root
  // ("Canvas/Panel/Button"), in the loaded scenes; empty when there is none.
  static Ref<SceneObject> Find(std::string_view nameOrPath);
  // The first active object carrying the tag; empty when there is none.
  static Ref<SceneObject> FindWithTag(std::string_view tag);

  // Raised with the root of a tree whose destruction begins (at the end of the frame, or
  // at once), before the tree is gathered: a handler may move objects of its own out of it
  // (a pointer placed under a widget, say) so they outlive it, but must not destroy or
  // create objects. A handler's exception is reported on the console.
  static inline Korvel::Event<SceneObject&> Destroying;

  const std::string& Name() const override { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool ActiveSelf() const { return activeSelf_; }
  // Active itself and every parent active.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Runs Awake, OnEnable or OnDisable on the components it (de)activates; deactivation stops
  // their routines.
  void SetActive(bool active);

  int Layer() const { return layer_; }
  // Throws std::out_of_range outside 0-31.
  void SetLayer(int layer);
  // Sets the layer of this object and of every descendant, inactive ones included; throws
  // std::out_of_range outside 0-31 before changing anything.
  void SetLayerRecursively(int layer);
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  // Adds a component; Awake and OnEnable run at once when the object is active (or when the
  // enclosing ConstructionScope ends). Adding a RectTransform, or a component that needs one,
  // turns the plain transform into a RectTransform. On an object being destroyed nothing is
  // added and the result is empty.
  template <typename T, typename... Args>
    requires std::derived_from<T, Component>
  Ref<T> AddComponent(Args&&... args);
  // Adds a component made elsewhere (by the component registry, by type name).
  Ref<Component> AddComponent(std::unique_ptr<Component> component);

  template <typename T> Ref<T> GetComponent() const;
  template <typename T> std::vector<Ref<T>> GetComponents() const;
  // Searches this object, then its descendants depth-first; inactive ones only when asked.
  template <typename T> Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <typename T> std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
  // Searches this object, then its parents.
  template <typename T> Ref<T> GetComponentInParent() const;

  std::size_t ComponentCount() const { return components_.size(); }
  Component& ComponentAt(std::size_t index) const { return *components_.at(index); }

 protected:
  void DestroyNow() override;

 private:
  friend struct detail::Lifecycle;
  friend class Transform;
  SceneObject(std::string name, Scene& scene);
  Ref<Component> Attach(std::unique_ptr<Component> component);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  Scene* scene_;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;  // [0] is the transform
  std::size_t poolSlot_ = 0;
};

// While a scope is open, components added and objects (de)activated wait with their Awake,
// OnEnable and OnDisable until the outermost scope closes; then the hooks run in creation
// order. Loaders open one while they build a scene or an instance of a template, so every
// Awake sees the whole tree.
class ConstructionScope {
 public:
  ConstructionScope();
  ~ConstructionScope();
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
};

// ---- template members ----

namespace detail {

// The component as a T when its class is or derives from T, else nullptr: what dynamic_cast
// answers, asked once per class and then remembered, since a class's bases never change.
// Casts to a type that is not a component (an interface) stay dynamic_casts.
template <typename T>
T* ComponentAs(Component* component) {
  if constexpr (std::is_base_of_v<Component, T>) {
    static std::unordered_map<const std::type_info*, bool> derives;
    const std::type_info* type = &typeid(*component);
    auto known = derives.find(type);
    if (known == derives.end()) known = derives.emplace(type, dynamic_cast<T*>(component) != nullptr).first;
    return known->second ? static_cast<T*>(component) : nullptr;
  } else {
    return dynamic_cast<T*>(component);
  }
}

}  // namespace detail

template <typename T, typename... Args>
  requires std::derived_from<T, Component>
Ref<T> SceneObject::AddComponent(Args&&... args) {
  if constexpr (std::is_base_of_v<Transform, T>) {
    if (auto existing = GetComponent<T>()) return existing;
  }
  Ref<Component> added = Attach(std::make_unique<T>(std::forward<Args>(args)...));
  return Ref<T>(static_cast<T*>(added.Get()));
}

template <typename T>
Ref<T> SceneObject::GetComponent() const {
  for (const auto& component : components_) {
    if (auto* match = detail::ComponentAs<T>(component.get())) return Ref<T>(match);
  }
  return {};
}

template <typename T>
std::vector<Ref<T>> SceneObject::GetComponents() const {
  std::vector<Ref<T>> found;
  for (const auto& component : components_) {
    if (auto* match = detail::ComponentAs<T>(component.get())) found.emplace_back(match);
  }
  return found;
}

template <typename T>
Ref<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return {};
  if (auto own = GetComponent<T>()) return own;
  for (Transform* child : transform_->Children()) {
    if (auto found = child->sceneObject().GetComponentInChildren<T>(includeInactive)) return found;
  }
  return {};
}

template <typename T>
std::vector<Ref<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<Ref<T>> found;
  if (!includeInactive && !activeInHierarchy_) return found;
  found = GetComponents<T>();
  for (Transform* child : transform_->Children()) {
    auto more = child->sceneObject().GetComponentsInChildren<T>(includeInactive);
    found.insert(found.end(), more.begin(), more.end());
  }
  return found;
}

template <typename T>
Ref<T> SceneObject::GetComponentInParent() const {
  for (const Transform* at = transform_; at; at = at->Parent()) {
    if (auto found = at->sceneObject().GetComponent<T>()) return found;
  }
  return {};
}

template <typename T>
Ref<T> Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <typename T>
std::vector<Ref<T>> Component::GetComponents() const {
  return owner_->GetComponents<T>();
}
template <typename T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
Ref<T> Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}

}  // namespace Engine
