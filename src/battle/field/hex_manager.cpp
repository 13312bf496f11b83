/*
 * Keeps the cells by name and answers three route questions through one shared search; they differ
 * in the pass rule and in whether the route is collected. Init fills the registry that the name
 * lookup reads, while the route methods take cell pointers and do not consult it.
 */
#include "battle/field/hex_manager.h"

#include <stdexcept>

#include "engine/scene_object.h"

namespace Battle {
namespace {

void RequireCells(const Hexagon* from, const Hexagon* to) {
  if (from == nullptr || to == nullptr) {
    throw std::invalid_argument("a route search needs a start cell and a target cell");
  }
}

}  // namespace

void HexManager::Init() {
  for (Engine::Transform* child : transform().Children()) {
    Engine::Ref<Hexagon> cell = child->sceneObject().GetComponent<Hexagon>();
    if (!cell) continue;
    const std::string& name = child->sceneObject().Name();
    // Cells registered before a duplicate is met stay registered. Running Init again without Clear
    // throws at the first cell already known.
    if (!name2Hex.Insert(name, cell)) {
      throw std::runtime_error("HexManager: a cell named " + name + " is registered already");
    }
  }
}

void HexManager::Clear() {
  name2Hex.Clear();
  // The search is static, so clearing one manager empties these lists for all of them.
  routeSearch.openList.clear();
  routeSearch.openHead = 0;
  routeSearch.closeList.clear();
}

Engine::Ref<Hexagon> HexManager::GetHexByName(std::string_view name) const {
  const Engine::Ref<Hexagon>* cell = name2Hex.Find(std::string(name));
  return cell ? *cell : Engine::Ref<Hexagon>();
}

std::vector<Engine::Ref<Hexagon>> HexManager::SearchRoute(Hexagon* thisHexagon,
                                                          Hexagon* targetHexagon) {
  RequireCells(thisHexagon, targetHexagon);
  std::vector<Hexagon*> route;
  routeSearch.Run(thisHexagon, targetHexagon, RoutePassRule::SkipImpassable, &route);
  return {route.begin(), route.end()};
}

bool HexManager::IsRouteCanPass(Hexagon* thisHexagon, Hexagon* targetHexagon) {
  RequireCells(thisHexagon, targetHexagon);
  // The null route asks only whether the target is reached, without collecting the cells.
  return routeSearch.Run(thisHexagon, targetHexagon, RoutePassRule::SkipImpassable, nullptr);
}

std::int32_t HexManager::GetRouteDis(Hexagon* thisHexagon, Hexagon* targetHexagon) {
  RequireCells(thisHexagon, targetHexagon);
  std::vector<Hexagon*> route;
  if (!routeSearch.Run(thisHexagon, targetHexagon, RoutePassRule::IgnorePassFlag, &route)) {
    return -1;
  }
  // The route includes both end cells, so four cells make three steps.
  return static_cast<std::int32_t>(route.size()) - 1;
}

}  // namespace Battle
