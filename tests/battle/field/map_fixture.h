// A battle field for map-loading tests: a content root with a small asset catalog of the
// templates the map loader asks for, the battle scene's objects built by hand, and in-memory
// tables for chapter 1 on map 1, whose MapDefine row each test writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_test_support.h"
#include "battle/field/battle_bind.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_fixture.h"
#include "engine/asset_loader.h"
#include "engine/camera.h"
#include "engine/scene_object.h"
#include "support/scratch_directory.h"
#include "table/config.h"

namespace BattleTest {

inline constexpr const char* kFieldCatalog = R"({
  "templates": {
    "ground1": { "layer": 8, "tag": "ground",
                 "components": [ { "type": "Engine.MeshRenderer" }, { "type": "Engine.BoxCollider" } ],
                 "children": [ { "name": "fs", "components": [ { "type": "Engine.MeshRenderer" } ] } ] },
    "ground2": { "layer": 8, "tag": "ground",
                 "components": [ { "type": "Engine.MeshRenderer" }, { "type": "Engine.BoxCollider" } ],
                 "children": [ { "name": "fs", "components": [ { "type": "Engine.MeshRenderer" } ] } ] },
    "ground3": { "layer": 8, "tag": "ground",
                 "components": [ { "type": "Engine.MeshRenderer" }, { "type": "Engine.BoxCollider" } ],
                 "children": [ { "name": "fs", "components": [ { "type": "Engine.MeshRenderer" } ] } ] },
    "groundpath": { "components": [ { "type": "Engine.MeshRenderer" } ] },
    "space1": { "children": [ { "name": "base", "components": [ { "type": "Engine.NavMeshObstacle" } ] } ] },
    "doorleft": {}, "doorup": {}, "doorright": {},
    "tower": { "layer": 10, "tag": "monster", "components": [ { "type": "Engine.BoxCollider" } ] },
    "scenery": { "children": [ { "name": "bs", "position": [40, 0, -30] } ] }
  }
})";

// Brushes of the test tables: 1 water, 2 random water, 3 neutral tower "tower" (blood 50),
// 4 random neutral tower, 5 random of another type, 6 fixed of another type.
inline std::unique_ptr<table::Config> FieldTables(const table::MapDefine& map) {
  auto tables = std::make_unique<table::Config>();
  table::CheckpointDefine chapter;
  chapter.Id = 1;
  chapter.MapId = map.Id;
  tables->Add(chapter);
  tables->Add(map);
  tables->Add(Brush(1, 3, false));
  tables->Add(Brush(2, 3, true));
  tables->Add(Brush(3, 4, false, "tower", 50));
  tables->Add(Brush(4, 4, true, "tower", 50));
  tables->Add(Brush(5, 5, true));
  tables->Add(Brush(6, 5, false));
  return tables;
}

inline table::MapDefine FieldMap(std::int32_t sizeX, std::int32_t sizeY) {
  table::MapDefine map;
  map.Id = 1;
  map.SizeX = sizeX;
  map.SizeY = sizeY;
  map.SenceName = "scenery";
  map.StartHex = {1, 1};
  map.EndHex = {sizeX, sizeY};
  map.CameraInfo = {10, 200, -20, 45};
  return map;
}

struct MapFixture : ::testing::Test {
  BattleWorld world;
  const Korvel::Testing::ScratchDirectory scratch{"korvel-map-test"};
  const std::filesystem::path root = scratch.Path();
  Battle::MapController* map = nullptr;
  Engine::Camera* camera = nullptr;
  Engine::Transform* mapRoot = nullptr;
  Engine::Transform* towerRoot = nullptr;
  std::unique_ptr<InstalledTables> tables;

  void SetUp() override {
    Battle::RegisterFieldComponents();
    std::filesystem::create_directories(root / "assets");
    std::ofstream(root / "assets" / "catalog.json") << kFieldCatalog;
    Engine::AssetLoader::Main().SetContentRoot(root);

    auto field = Engine::SceneObject::Create("Battle");
    map = field->AddComponent<Battle::MapController>().Get();
    auto ground = Engine::SceneObject::Create("Map");
    map->_HexManager = ground->AddComponent<Battle::HexManager>();
    map->MapPoint = &ground->transform();
    mapRoot = &ground->transform();
    towerRoot = &Engine::SceneObject::Create("Towers")->transform();
    map->TowerPoint = towerRoot;
    map->EnemyPoint = &Engine::SceneObject::Create("Enemies")->transform();
    map->BulletPoint = &Engine::SceneObject::Create("Bullets")->transform();
    auto view = Engine::SceneObject::Create("Main Camera");
    camera = view->AddComponent<Engine::Camera>().Get();
    map->CameraInfo = camera;
    map->Obj_Down = Engine::SceneObject::Create("Down");
    map->Obj_Right = Engine::SceneObject::Create("Right");
  }

  void TearDown() override {
    tables.reset();
    Engine::AssetLoader::Main().SetContentRoot({});
  }

  // Installs the tables for `define` and loads chapter 1, running frames until every request
  // has completed.
  void Load(const table::MapDefine& define) {
    tables.reset();  // before the next set is installed, or its guard would clear it
    tables = std::make_unique<InstalledTables>(FieldTables(define));
    map->LoadMap(1);
    Finish();
  }

  void Finish() {
    for (int frame = 0; frame < 20 && Engine::AssetLoader::Main().PendingCount() > 0; ++frame) {
      world.runtime->Step();
    }
    world.runtime->Step();
  }

  Battle::Hexagon& Cell(int x, int y) {
    return map->CellAt({static_cast<float>(x), static_cast<float>(y)}, "test");
  }

  static std::size_t ConsoleCount(const std::string& text,
                                  Engine::ConsoleEntryKind kind = Engine::ConsoleEntryKind::Log) {
    std::size_t count = 0;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == kind && entry.text == text) ++count;
    }
    return count;
  }
};

}  // namespace BattleTest
