// Route search across square maps, corner to corner with a few walls: the marked search
// against the literal list-scanning search on identical grids in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "battle/field/hex_test_grid.h"
#include "battle/field/route_search.h"
#include "battle/field/route_search_literal.h"
#include "engine/console.h"

namespace {

using BattleTest::GridCell;
using BattleTest::HexTestGrid;

// Every third row gets a wall with one gap at alternating ends, so the route snakes across
// the whole map and the search visits nearly every cell.
HexTestGrid MakeMaze(int size) {
  HexTestGrid grid(size, size);
  for (auto& cell : grid.cells) {
    const int row = cell->PosY - 1;
    if (row % 3 != 2) continue;
    const bool gapAtRight = (row / 3) % 2 == 0;
    const int gap = gapAtRight ? size : 1;
    if (cell->PosX != gap) cell->PassFlag = false;
  }
  return grid;
}

template <typename Search>
void RunSearch(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  HexTestGrid grid = MakeMaze(size);
  GridCell* start = grid.At(1, 1);
  GridCell* target = grid.At(size, size);
  Search search;
  std::vector<GridCell*> route;
  for (auto _ : state) {
    const bool found = search.Run(start, target, Battle::RoutePassRule::SkipImpassable, &route);
    benchmark::DoNotOptimize(found);
  }
  state.counters["cells"] = static_cast<double>(grid.cells.size());
  state.counters["route"] = static_cast<double>(route.size());
}

void BM_RouteSearchMarked(benchmark::State& state) { RunSearch<Battle::RouteSearch<GridCell>>(state); }
void BM_RouteSearchListScanning(benchmark::State& state) {
  RunSearch<Battle::RouteSearchLiteral<GridCell>>(state);
}

BENCHMARK(BM_RouteSearchMarked)->Arg(10)->Arg(30)->Arg(60);
BENCHMARK(BM_RouteSearchListScanning)->Arg(10)->Arg(30)->Arg(60);

}  // namespace
