// MaterialFinder: the single-instance, authored list of materials that views pick by name
// (the image-material watcher uses it). Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/singleton_behaviour.h"
#include "engine/asset_types.h"

namespace Korvel {

class MaterialFinder : public SingletonBehaviour<MaterialFinder> {
 public:
  using MaterialPointer = std::shared_ptr<const Engine::Material>;

  std::vector<MaterialPointer> MaterialList;

  // The first material of MaterialList named exactly `name`, or nullptr.
  MaterialPointer Find(std::string_view name) const;
};

}  // namespace Korvel
