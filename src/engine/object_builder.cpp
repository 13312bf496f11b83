#include "engine/object_builder.h"

#include <stdexcept>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/component_registry.h"
#include "engine/world.h"

namespace Engine {
namespace {

// The lists a build fills, kept between builds so that a build allocates only what the
// objects themselves need. A build inside a build takes a set of its own.
struct BuildLists {
  std::vector<std::pair<const ObjectNode*, Ref<SceneObject>>> built;  // in build order
  std::vector<std::pair<const ComponentNode*, Ref<Component>>> components;
};

class BorrowedLists {
 public:
  BorrowedLists() {
    if (Spare().empty()) {
      lists_ = std::make_unique<BuildLists>();
    } else {
      lists_ = std::move(Spare().back());
      Spare().pop_back();
    }
  }
  ~BorrowedLists() {
    lists_->built.clear();
    lists_->components.clear();
    Spare().push_back(std::move(lists_));
  }
  BorrowedLists(const BorrowedLists&) = delete;
  BorrowedLists& operator=(const BorrowedLists&) = delete;

  BuildLists& operator*() const { return *lists_; }

 private:
  static std::vector<std::unique_ptr<BuildLists>>& Spare() {
    static std::vector<std::unique_ptr<BuildLists>> spare;
    return spare;
  }
  std::unique_ptr<BuildLists> lists_;
};

// Builds one tree (or a scene's roots): objects first, then the fields.
class TreeBuilder final : public FieldResolver {
 public:
  // Authored paths name nodes below `root` (a template), or from one of `roots` (a scene).
  TreeBuilder(const ObjectNode* root, const std::vector<ObjectNode>* roots)
      : root_(root), roots_(roots), built_((*lists_).built), components_((*lists_).components) {}

  SceneObject& Build(const ObjectNode& node, Transform* parent) {
    // A child is made in its place under the parent, never passing through the roots.
    const Ref<SceneObject> made =
        parent ? detail::Lifecycle::CreateChild(node.name, *parent) : SceneObject::Create(node.name);
    SceneObject& object = *made;
    built_.emplace_back(&node, made);
    object.SetLayer(node.layer);
    // A new object is "Untagged", as most nodes are: copy only another tag.
    if (object.Tag() != node.tag) object.SetTag(node.tag);
    detail::Lifecycle::ReserveComponents(object, node.components.size());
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
    const ObjectNode* node = root_ ? root_->Find(reference.path) : FindInRoots(*roots_, reference.path);
    if (!node) return nullptr;
    // Most trees are small; a large one (a scene) gets an index on the first reference.
    constexpr std::size_t kIndexFrom = 32;
    if (built_.size() < kIndexFrom) {
      for (const auto& [builtNode, object] : built_) {
        if (builtNode == node) return object.Get();
      }
      return nullptr;
    }
    if (index_.size() != built_.size()) {
      index_.clear();
      for (std::size_t i = 0; i < built_.size(); ++i) index_.emplace(built_[i].first, i);
    }
    const auto found = index_.find(node);
    return found == index_.end() ? nullptr : built_[found->second].second.Get();
  }

  std::shared_ptr<const void> ResolveAsset(const AssetReference& reference) override {
    return reference.asset.lock();
  }

 private:
  const ObjectNode* root_;
  const std::vector<ObjectNode>* roots_;
  BorrowedLists lists_;
  std::vector<std::pair<const ObjectNode*, Ref<SceneObject>>>& built_;
  std::vector<std::pair<const ComponentNode*, Ref<Component>>>& components_;
  std::unordered_map<const ObjectNode*, std::size_t> index_;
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
  TreeBuilder builder(&source, nullptr);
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
  TreeBuilder builder(nullptr, &source.roots);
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
