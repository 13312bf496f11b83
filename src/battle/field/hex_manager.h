// The grid's registry of cells by object name, and the route search over them: a
// breadth-first search from a cell to a target that answers whether the target can be
// reached through passable cells, the route, or its length ignoring passability. The open
// and closed lists are shared by all managers and empty between searches; searches must not
// interleave. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ordered_map.h"
#include "battle/field/hexagon.h"
#include "battle/field/route_search.h"
#include "engine/component.h"

namespace Battle {

class HexManager : public Engine::Component {
 public:
  Korvel::OrderedMap<std::string, Engine::Ref<Hexagon>> name2Hex;
  // Holds openList and closeList.
  static RouteSearch<Hexagon> routeSearch;

  // Registers every direct child of this object that carries a Hexagon, under the child's
  // name. A name registered already throws std::runtime_error and stops the registration.
  void Init();
  // Empties the registry and the search lists.
  void Clear();
  // The cell registered under `name`, or an empty Ref.
  Engine::Ref<Hexagon> GetHexByName(std::string_view name) const;
  const Korvel::OrderedMap<std::string, Engine::Ref<Hexagon>>& GetAllHex() const { return name2Hex; }

  // The cells from `thisHexagon` to `targetHexagon`, both included, through passable cells;
  // empty when the target cannot be reached. The target itself need not be passable.
  std::vector<Engine::Ref<Hexagon>> SearchRoute(Hexagon* thisHexagon, Hexagon* targetHexagon);
  bool IsRouteCanPass(Hexagon* thisHexagon, Hexagon* targetHexagon);
  // Steps of the route ignoring passability; -1 when the target cannot be reached.
  std::int32_t GetRouteDis(Hexagon* thisHexagon, Hexagon* targetHexagon);
};

}  // namespace Battle
