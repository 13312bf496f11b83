// The breadth-first route search over hex cells, shared by SearchRoute, IsRouteCanPass and
// GetRouteDis. Open and closed lists are worked exactly as plain lists would be (first in,
// first out; a neighbour seen as the target gets its Father whatever its state), but
// membership is read from a mark on each cell instead of scanning the lists, so a search
// costs time linear in the cells it reaches. Main thread only; searches must not interleave.
//
// A cell type provides: `NeighborAt(int slot)` (nullptr for an empty slot, slots 0..5),
// `PassFlag`, `GValue`, `HValue`, `SetFatherHexagon(Cell*)`, `GetFatherHexagon()`,
// `ComputeHValue(Cell&)` and a `RouteSearchMark routeSearchMark` member. It may provide a
// `TargetDistances` type, made from the target once per search, whose call on a cell gives
// exactly what the cell's ComputeHValue(target) would, faster.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/console.h"

namespace Battle {

// Written to the engine log when a search runs out of cells.
inline constexpr const char* kRouteUnreachableText = "无法到达该目标";

// Per-cell bookkeeping of the search: the stamp of the search that last put the cell in the
// open or the closed list. Stamps only grow, and every search over one cell type draws from
// the same counter, so no cell needs resetting between searches, whichever search ran last.
struct RouteSearchMark {
  std::uint64_t openStamp = 0;
  std::uint64_t closedStamp = 0;
};

enum class RoutePassRule { SkipImpassable, IgnorePassFlag };

template <typename Cell>
class RouteSearch {
 public:
  // Cells waiting to be expanded (entries before `openHead` have left the list) and cells
  // already expanded. Both are empty between searches.
  std::vector<Cell*> openList;
  std::size_t openHead = 0;
  std::vector<Cell*> closeList;

  std::size_t OpenCount() const { return openList.size() - openHead; }

  RouteSearch() = default;
  // Draws its stamps from `stamps` instead, a counter every search over the same cells shares.
  explicit RouteSearch(std::uint64_t& stamps) : stamp_(&stamps) {}

  // Runs one search from `start` to `target`. Returns whether the target was seen; when
  // `route` is given and the target was seen, it receives the cells from start to target.
  bool Run(Cell* start, Cell* target, RoutePassRule rule, std::vector<Cell*>* route) {
    const std::uint64_t stamp = ++*stamp_;
    Distances distances(*target);
    AppendOpen(start, stamp);
    Cell* current = start;
    bool found = false;
    while (true) {
      ++openHead;  // the current cell is always the first of the open list
      current->routeSearchMark.openStamp = 0;
      current->routeSearchMark.closedStamp = stamp;
      closeList.push_back(current);
      found = false;
      for (int slot = 0; slot < 6; ++slot) {
        Cell* neighbor = current->NeighborAt(slot);
        if (neighbor == nullptr) continue;
        if (neighbor == target) {
          neighbor->SetFatherHexagon(current);
          found = true;
        }
        if (neighbor->routeSearchMark.closedStamp == stamp) continue;
        if (rule == RoutePassRule::SkipImpassable && !neighbor->PassFlag) continue;
        const float reached = current->GValue + 1.0f;
        if (neighbor->routeSearchMark.openStamp == stamp) {
          if (neighbor->GValue > reached) {
            openList.erase(std::find(openList.begin() + static_cast<std::ptrdiff_t>(openHead),
                                     openList.end(), neighbor));
            neighbor->GValue = reached;
            openList.push_back(neighbor);
          }
        } else {
          neighbor->HValue = distances(*neighbor);
          neighbor->GValue = reached;
          AppendOpen(neighbor, stamp);
          neighbor->SetFatherHexagon(current);
        }
      }
      if (OpenCount() == 0) {
        Engine::Console::Log(kRouteUnreachableText);
        break;
      }
      current = openList[openHead];
      if (found) break;
    }
    openList.clear();
    openHead = 0;
    closeList.clear();
    if (found && route != nullptr) CollectRoute(start, target, *route);
    return found;
  }

  // Follows Father from the target back to the start, then reverses.
  static void CollectRoute(Cell* start, Cell* target, std::vector<Cell*>& route) {
    route.clear();
    Cell* cell = target;
    route.push_back(cell);
    while (cell != start) {
      cell = cell->GetFatherHexagon();
      if (cell == nullptr) break;
      route.push_back(cell);
    }
    std::reverse(route.begin(), route.end());
  }

 private:
  // ComputeHValue against one target, unless the cell type has a faster equal.
  struct PlainDistances {
    explicit PlainDistances(const Cell& target) : target(target) {}
    float operator()(const Cell& cell) const { return cell.ComputeHValue(target); }
    const Cell& target;
  };
  template <typename C>
  static auto SelectDistances(int) -> typename C::TargetDistances;
  template <typename C>
  static auto SelectDistances(long) -> PlainDistances;
  using Distances = decltype(SelectDistances<Cell>(0));

  void AppendOpen(Cell* cell, std::uint64_t stamp) {
    cell->routeSearchMark.openStamp = stamp;
    openList.push_back(cell);
  }

  // Shared by all searches of a cell type (unless given): marks left by one search never
  // match another's.
  static inline std::uint64_t sharedStamps_ = 0;
  std::uint64_t* stamp_ = &sharedStamps_;
};

}  // namespace Battle
