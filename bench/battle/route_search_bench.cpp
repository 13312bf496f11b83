// Route search across square maps, corner to corner with a few walls: the marked search
// against the literal list-scanning search on identical grids in the same run. Twice: on plain
// cells (the algorithm alone), and through HexManager on a map of Hexagon components linked by
// MapController (what placement pays, handles and transforms included).
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "base/text.h"
#include "battle/field/hex_manager.h"
#include "battle/field/hex_test_grid.h"
#include "battle/field/hexagon.h"
#include "battle/field/map_controller.h"
#include "battle/field/route_search.h"
#include "engine/console.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "support/route_search_literal.h"

namespace {

using BattleTest::GridCell;
using BattleTest::HexTestGrid;

// Every third row gets a wall with one gap at alternating ends, so the route snakes across
// the whole map and the search visits nearly every cell.
bool InMazeWall(int posX, int posY, int size) {
  const int row = posY - 1;
  if (row % 3 != 2) return false;
  const bool gapAtRight = (row / 3) % 2 == 0;
  return posX != (gapAtRight ? size : 1);
}

HexTestGrid MakeMaze(int size) {
  HexTestGrid grid(size, size);
  for (auto& cell : grid.cells) cell->PassFlag = !InMazeWall(cell->PosX, cell->PosY, size);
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

// A map of Hexagon cells laid out, named and linked as a loaded map's are, with the maze's
// walls, in a world of its own.
struct HexagonMaze {
  explicit HexagonMaze(int size) {
    runtime.emplace();
    auto root = Engine::SceneObject::Create("Map");
    manager = root->AddComponent<Battle::HexManager>().Get();
    map = Engine::SceneObject::Create("Battle")->AddComponent<Battle::MapController>().Get();
    map->_HexManager = manager;
    for (int i = 0; i < size; ++i) {
      for (int j = 0; j <= size; ++j) {
        if (i % 2 == 0 && j == size) continue;
        auto object = Engine::SceneObject::Create(Korvel::Format("Ground{0}1_{1}1", j, i));
        object->transform().SetParent(&root->transform());
        object->transform().SetLocalPosition(
            {17.32f * static_cast<float>(j) - (i % 2 == 0 ? 0.0f : 8.66f), 0.0f, -15.0f * static_cast<float>(i)});
        auto cell = object->AddComponent<Battle::Hexagon>();
        cell->PosX = j + 1;
        cell->PosY = i + 1;
        map->AllHexagon.push_back(cell);
      }
    }
    map->GroundLoadFinish();
    for (const auto& cell : map->AllHexagon) cell->PassFlag = !InMazeWall(cell->PosX, cell->PosY, size);
    for (const auto& cell : map->AllHexagon) {
      if (cell->PosX == 1 && cell->PosY == 1) start = cell.Get();
      if (cell->PosX == size && cell->PosY == size) target = cell.Get();
    }
    Engine::Console::ClearEntries();
  }
  ~HexagonMaze() {
    map->AllHexagon.clear();
    runtime.reset();
  }

  std::optional<Engine::Runtime> runtime;
  Battle::HexManager* manager = nullptr;
  Battle::MapController* map = nullptr;
  Battle::Hexagon* start = nullptr;
  Battle::Hexagon* target = nullptr;
};

void BM_HexManagerIsRouteCanPass(benchmark::State& state) {
  HexagonMaze maze(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(maze.manager->IsRouteCanPass(maze.start, maze.target));
  state.counters["cells"] = static_cast<double>(maze.map->AllHexagon.size());
}

void BM_HexagonListScanning(benchmark::State& state) {
  HexagonMaze maze(static_cast<int>(state.range(0)));
  Battle::RouteSearchLiteral<Battle::Hexagon> search;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        search.Run(maze.start, maze.target, Battle::RoutePassRule::SkipImpassable, nullptr));
  }
  state.counters["cells"] = static_cast<double>(maze.map->AllHexagon.size());
}

BENCHMARK(BM_RouteSearchMarked)->Arg(10)->Arg(30)->Arg(60);
BENCHMARK(BM_RouteSearchListScanning)->Arg(10)->Arg(30)->Arg(60);
BENCHMARK(BM_HexManagerIsRouteCanPass)->Arg(10)->Arg(30)->Arg(60);
BENCHMARK(BM_HexagonListScanning)->Arg(10)->Arg(30)->Arg(60);

}  // namespace
