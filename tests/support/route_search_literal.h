// The route search written as plainly as it can be: open and closed lists whose membership
// is tested by scanning them. It is the reference that RouteSearch must match result for
// result (routes, every Father, G and H values, log lines); the equivalence test and the
// route-search benchmark use it. Same cell requirements as RouteSearch, marks unused.
#pragma once

#include <algorithm>
#include <vector>

#include "battle/field/route_search.h"

namespace Battle {

template <typename Cell>
class RouteSearchLiteral {
 public:
  std::vector<Cell*> openList;
  std::vector<Cell*> closeList;

  bool Run(Cell* start, Cell* target, RoutePassRule rule, std::vector<Cell*>* route) {
    openList.push_back(start);
    Cell* current = start;
    bool found = false;
    while (true) {
      openList.erase(std::find(openList.begin(), openList.end(), current));
      closeList.push_back(current);
      found = false;
      for (int slot = 0; slot < 6; ++slot) {
        Cell* neighbor = current->NeighborAt(slot);
        if (neighbor == nullptr) continue;
        if (neighbor == target) {
          neighbor->SetFatherHexagon(current);
          found = true;
        }
        if (Contains(closeList, neighbor)) continue;
        if (rule == RoutePassRule::SkipImpassable && !neighbor->PassFlag) continue;
        const float reached = current->GValue + 1.0f;
        if (Contains(openList, neighbor)) {
          if (neighbor->GValue > reached) {
            openList.erase(std::find(openList.begin(), openList.end(), neighbor));
            neighbor->GValue = reached;
            openList.push_back(neighbor);
          }
        } else {
          neighbor->HValue = neighbor->ComputeHValue(*target);
          neighbor->GValue = reached;
          openList.push_back(neighbor);
          neighbor->SetFatherHexagon(current);
        }
      }
      if (openList.empty()) {
        Engine::Console::Log(kRouteUnreachableText);
        break;
      }
      current = openList.front();
      if (found) break;
    }
    openList.clear();
    closeList.clear();
    if (found && route != nullptr) RouteSearch<Cell>::CollectRoute(start, target, *route);
    return found;
  }

 private:
  static bool Contains(const std::vector<Cell*>& list, Cell* cell) {
    return std::find(list.begin(), list.end(), cell) != list.end();
  }
};

}  // namespace Battle
