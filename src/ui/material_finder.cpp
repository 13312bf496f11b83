/*
 * Scans the list in order, skipping null entries, and shares ownership of the match.
 */
#include "ui/material_finder.h"

namespace Korvel {

MaterialFinder::MaterialPointer MaterialFinder::Find(std::string_view name) const {
  for (const auto& material : MaterialList) {
    if (material && material->name == name) return material;
  }
  return nullptr;
}

}  // namespace Korvel
