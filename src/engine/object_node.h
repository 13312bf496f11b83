// The authored form of an object tree, as a catalog holds it for templates and scenes:
// each node has the object's settings, its components with their checked field values, and
// its children. Building live objects from nodes is the object builder's job.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/field_value.h"

namespace Engine {

class ComponentType;
struct FieldInfo;

struct ComponentNode {
  const ComponentType* type = nullptr;
  bool enabled = true;
  std::vector<std::pair<const FieldInfo*, FieldValue>> fields;
};

struct ObjectNode {
  std::string name;
  bool active = true;
  std::int32_t layer = 0;
  std::string tag = "Untagged";
  std::vector<float> position{0, 0, 0};
  // Either three Euler angles in degrees or a quaternion x, y, z, w.
  std::vector<float> rotation{0, 0, 0, 1};
  std::vector<float> scale{1, 1, 1};
  std::vector<ComponentNode> components;
  std::vector<ObjectNode> children;

  // The node at `path` below this one ("" or "." is this node; "A/B" the child B of the
  // child A), or nullptr.
  const ObjectNode* Find(const std::string& path) const;
};

// The node at `path` among a scene's roots: the first name is a root's, the rest a path
// below it; nullptr when there is none.
const ObjectNode* FindInRoots(const std::vector<ObjectNode>& roots, const std::string& path);

// An object template: one object tree, created by Instantiate.
struct ObjectTemplate {
  std::string address;
  ObjectNode root;
  std::string name() const { return root.name; }
};

// A scene: its root objects.
struct SceneAsset {
  std::string address;
  std::string name;
  std::vector<ObjectNode> roots;
};

}  // namespace Engine
