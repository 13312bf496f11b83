// ChildFinder: an authored lookup table of components (usually on child objects), found by
// their scene object's name. `type` is an authoring label only. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"

namespace Korvel {

class ChildFinder : public Engine::Component {
 public:
  std::string type;
  std::vector<Engine::Ref<Engine::Component>> Children;

  // The first live entry of Children whose scene object is named exactly `name`; empty when
  // there is none.
  Engine::Ref<Engine::Component> Find(std::string_view name) const;
};

}  // namespace Korvel
