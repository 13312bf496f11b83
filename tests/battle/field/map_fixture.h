// A battle field for map-loading tests: a content root with the small asset catalog of
// map_field.h, the battle scene's objects built by hand, and in-memory tables for chapter 1
// on map 1, whose MapDefine row each test writes.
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
#include "battle/field/map_field.h"
#include "battle/field/table_fixture.h"
#include "engine/asset_loader.h"
#include "engine/camera.h"
#include "engine/scene_object.h"
#include "support/scratch_directory.h"
#include "table/config.h"

namespace BattleTest {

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

    map = &BuildFieldObjects();
    mapRoot = map->MapPoint.Get();
    towerRoot = map->TowerPoint.Get();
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
