// ObjectBuilder: turns the authored object trees of a catalog (templates and scenes) into live
// scene objects. Every object of a tree is made first, then the fields of every component are
// set (so references may point anywhere in the tree), all inside one ConstructionScope: each
// Awake and OnEnable runs after the whole tree is built, in creation order. Main thread only.
#pragma once

#include <vector>

#include "engine/object_node.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace Engine {

class ObjectBuilder {
 public:
  // A new object tree built from `source` under `parent` (nullptr: a root of the active scene,
  // or of the scene being loaded), keeping the source's local placement. Throws
  // std::invalid_argument when `parent` is being destroyed; nothing is left behind then.
  static Ref<SceneObject> Instantiate(const ObjectTemplate& source, Transform* parent = nullptr);
  static Ref<SceneObject> Instantiate(const ObjectNode& source, Transform* parent = nullptr);

  // The root objects of a scene asset, built as roots of the active scene (or of the scene
  // being loaded, inside SceneManager::LoadScene). Returns them in order.
  static std::vector<Ref<SceneObject>> BuildScene(const SceneAsset& source);
};

}  // namespace Engine
