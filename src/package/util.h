// Small helpers around the package code and for scripts: dotted version comparison, relative
// paths, and the full path of a scene node for log messages. Pure functions, thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Transform;
}

namespace Korvel {

class Util {
 public:
  // -1, 0 or 1 comparing two dotted versions of two to four non-negative decimal integers,
  // component by component, numerically; an absent component is lower than any present one
  // (1.0 < 1.0.0). Throws std::invalid_argument for a text that is not such a version.
  static std::int32_t VersionCompare(std::string_view v1, std::string_view v2);

  // `filePath` relative to the directory `startPath`, both made absolute against the working
  // directory, with "/" separators. When they share no first part, the absolute file path.
  // When both name the same path: the empty text.
  static std::string MakeRelativePath(const std::string& filePath, const std::string& startPath);

  // The names of the transform's scene object and of all its ancestors, root first, joined
  // with "/" ("Canvas/Panel/Button"); for log messages.
  static std::string GetFullPath(const Engine::Transform& transform);

  // The same walk over any node type: `name(node)` gives a node's name and `parent(node)`
  // its parent, or null at the root.
  template <typename Node, typename NameOf, typename ParentOf>
  static std::string GetFullPath(const Node* node, NameOf name, ParentOf parent) {
    std::vector<std::string> names;
    for (; node; node = parent(node)) names.emplace_back(name(node));
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (!path.empty() || it != names.rbegin()) path += '/';
      path += *it;
    }
    return path;
  }
};

}  // namespace Korvel
