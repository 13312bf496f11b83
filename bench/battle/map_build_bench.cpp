// Building square maps of growing size through MapController::LoadMap (cells from templates,
// registration, neighbour linking, route markers, four random brushes each placed with a
// route check), against its natural limit in the same run: cloning the same number of cell
// templates and nothing else. The time per cell of both should stay flat as maps grow; a
// step that grows worse than linearly shows as a per-cell time that climbs with the size.
// Releasing the map (MapController::ReleaseBattleMapAsset, one cell at a time, freed at the
// end of the frame) is measured the same way, against destroying the map's root with every
// cell under it at once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "battle/field/battle_test_support.h"
#include "battle/field/battle_bind.h"
#include "battle/field/map_controller.h"
#include "battle/field/map_field.h"
#include "battle/field/scene_clone.h"
#include "engine/asset_loader.h"
#include "engine/console.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "support/scratch_directory.h"

namespace {

// A content root holding the map templates, shared by every run of the program.
const std::filesystem::path& ContentRoot() {
  static const Korvel::Testing::ScratchDirectory root{"korvel-map-bench"};
  static const bool written = [] {
    std::filesystem::create_directories(root / "assets");
    std::ofstream(root / "assets" / "catalog.json") << BattleTest::kFieldCatalog;
    return true;
  }();
  (void)written;
  return root.Path();
}

// A fresh world with the battle scene's objects, as the map tests build them.
struct Field {
  Field() {
    Battle::RegisterFieldComponents();
    Engine::AssetLoader::Main().SetContentRoot(ContentRoot());
    map = &BattleTest::BuildFieldObjects();
    map->Obj_Down = Engine::SceneObject::Create("Down");
    map->Obj_Right = Engine::SceneObject::Create("Right");
  }

  void Finish() {
    for (int frame = 0; frame < 20 && Engine::AssetLoader::Main().PendingCount() > 0; ++frame) {
      world.runtime->Step();
    }
  }

  BattleTest::BattleWorld world;
  Battle::MapController* map = nullptr;
};

std::size_t CellCount(int size) { return static_cast<std::size_t>(size) * (2 * size + 1) / 2; }

// The map's cell count, and the time per cell.
void CountCells(benchmark::State& state, int size) {
  state.counters["cells"] = static_cast<double>(CellCount(size));
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(CellCount(size)),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

void BM_LoadMap(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  table::MapDefine define = BattleTest::FieldMap(size, size);
  define.SpecialHex = {"0,0,2", "0,0,2", "0,0,2", "0,0,2"};
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Field> field;
    field.emplace();
    BattleTest::InstalledTables tables(BattleTest::FieldTables(define));
    state.ResumeTiming();
    field->map->LoadMap(1);
    field->Finish();
    state.PauseTiming();
    if (field->map->AllHexagon.size() != CellCount(size)) state.SkipWithError("the map was not built");
    field.reset();
    Engine::Console::ClearEntries();
    state.ResumeTiming();
  }
  CountCells(state, size);
}

void BM_CloneCellsOnly(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Field> field;
    field.emplace();
    auto handle = AddressableManager::LoadAssetAsync("ground1");
    field->Finish();
    const Engine::ObjectTemplate& cell = Battle::RequireTemplate(handle);
    Engine::Transform* root = field->map->MapPoint.Get();
    state.ResumeTiming();
    for (std::size_t i = 0; i < CellCount(size); ++i) {
      benchmark::DoNotOptimize(Battle::CloneTemplate(cell, root));
    }
    state.PauseTiming();
    field.reset();
    state.ResumeTiming();
  }
  CountCells(state, size);
}

// A built map of `size` (untimed), then `release` and the end of the frame that frees it.
template <typename Release>
void ReleaseMap(benchmark::State& state, Release release) {
  const int size = static_cast<int>(state.range(0));
  const table::MapDefine define = BattleTest::FieldMap(size, size);
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<Field> field;
    field.emplace();
    BattleTest::InstalledTables tables(BattleTest::FieldTables(define));
    field->map->LoadMap(1);
    field->Finish();
    Engine::Transform* root = field->map->MapPoint.Get();
    if (root->ChildCount() < CellCount(size)) state.SkipWithError("the map was not built");
    state.ResumeTiming();
    release(*field);
    field->world.runtime->Step();
    state.PauseTiming();
    if (field->map->MapPoint && field->map->MapPoint->ChildCount() != 0) state.SkipWithError("cells left");
    field.reset();
    Engine::Console::ClearEntries();
    state.ResumeTiming();
  }
  CountCells(state, size);
}

void BM_ReleaseMap(benchmark::State& state) {
  ReleaseMap(state, [](Field& field) { field.map->ReleaseBattleMapAsset(); });
}

void BM_DestroyMapRootOnly(benchmark::State& state) {
  ReleaseMap(state, [](Field& field) { Engine::Object::Destroy(&field.map->MapPoint->sceneObject()); });
}

BENCHMARK(BM_LoadMap)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_CloneCellsOnly)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReleaseMap)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DestroyMapRootOnly)->Arg(50)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
