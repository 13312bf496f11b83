/*
 * Scans the list in order, skipping empty entries, so the first of several equal names wins.
 */
#include "ui/child_finder.h"

#include "engine/scene_object.h"

namespace Korvel {

Engine::Ref<Engine::Component> ChildFinder::Find(std::string_view name) const {
  for (const auto& child : Children) {
    if (child && child->Name() == name) return child;
  }
  return {};
}

}  // namespace Korvel
