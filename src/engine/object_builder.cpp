#include "engine/object_builder.h"

#include <stdexcept>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/component_registry.h"

namespace Engine {
namespace {

// Builds one tree (or a scene's roots): objects first, then the fields.
class TreeBuilder final : public FieldResolver {
 public:
  // `find` maps an authored path to the node it names in the source.
  explicit TreeBuilder(std::function<const ObjectNode*(const std::string&)> find)
      : find_(std::move(find)) {}

  SceneObject& Build(const ObjectNode& node, Transform* parent) {
    const Ref<SceneObject> made = SceneObject::Create(node.name);
    SceneObject& object = *made;
    built_.emplace(&node, made);
    if (parent) object.transform().SetParent(parent, false);
    object.SetLayer(node.layer);
    object.SetTag(node.tag);
    for (const ComponentNode& authored : node.components) {
      Component& component = authored.type->AddTo(object);
      if (!authored.enabled) component.SetEnabled(false);
      components_.emplace_back(&authored, Ref<Component>(&component));
    }
    // Placement after the components: one of them may have turned the transform into a
    // RectTransform.
    Transform& place = object.transform();
    place.SetLocalPosition({node.position[0], node.position[1], node.position[2]});
    const auto& r = node.rotation;
    place.SetLocalRotation(r.size() == 3 ? Quaternion::Euler(r[0], r[1], r[2])
                                         : Quaternion(r[0], r[1], r[2], r[3]));
    place.SetLocalScale({node.scale[0], node.scale[1], node.scale[2]});
    for (const ObjectNode& child : node.children) Build(child, &place);
    if (!node.active) object.SetActive(false);
    return object;
  }

  void AssignFields() {
    for (const auto& [authored, component] : components_) {
      Component* live = component.Get();
      if (!live) continue;
      for (const auto& [field, value] : authored->fields) field->assign(*live, value, *this);
    }
  }

  // Destroys what was built, after a failure part-way.
  void Abandon() {
    std::unordered_set<const SceneObject*> made;
    for (const auto& [node, object] : built_) made.insert(object.Get());
    for (const auto& [node, object] : built_) {
      if (!object) continue;
      const Transform* parent = object->transform().Parent();
      if (!parent || !made.contains(&parent->sceneObject())) Object::Destroy(object.Get());
    }
  }

  SceneObject* ResolveObject(const ObjectReference& reference) override {
    const ObjectNode* node = find_(reference.path);
    if (!node) return nullptr;
    const auto found = built_.find(node);
    return found == built_.end() ? nullptr : found->second.Get();
  }

  std::shared_ptr<const void> ResolveAsset(const AssetReference& reference) override {
    return reference.asset.lock();
  }

 private:
  std::function<const ObjectNode*(const std::string&)> find_;
  std::unordered_map<const ObjectNode*, Ref<SceneObject>> built_;
  std::vector<std::pair<const ComponentNode*, Ref<Component>>> components_;
};

}  // namespace

Ref<SceneObject> ObjectBuilder::Instantiate(const ObjectTemplate& source, Transform* parent) {
  return Instantiate(source.root, parent);
}

Ref<SceneObject> ObjectBuilder::Instantiate(const ObjectNode& source, Transform* parent) {
  if (parent && parent->sceneObject().DestroyRequested()) {
    throw std::invalid_argument("cannot instantiate '" + source.name + "' under '" +
                                parent->Name() + "': it is being destroyed");
  }
  ConstructionScope scope;
  TreeBuilder builder([&source](const std::string& path) { return source.Find(path); });
  try {
    Ref<SceneObject> root(&builder.Build(source, parent));
    builder.AssignFields();
    return root;
  } catch (...) {
    builder.Abandon();
    throw;
  }
}

std::vector<Ref<SceneObject>> ObjectBuilder::BuildScene(const SceneAsset& source) {
  ConstructionScope scope;
  TreeBuilder builder(
      [&source](const std::string& path) { return FindInRoots(source.roots, path); });
  std::vector<Ref<SceneObject>> roots;
  try {
    for (const ObjectNode& node : source.roots) roots.emplace_back(&builder.Build(node, nullptr));
    builder.AssignFields();
  } catch (...) {
    builder.Abandon();
    throw;
  }
  return roots;
}

}  // namespace Engine
