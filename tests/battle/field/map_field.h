// The templates and tables a map load needs, for map tests and benchmarks: an asset catalog
// of the templates the map loader asks for, and in-memory tables for chapter 1 on a map
// whose MapDefine row the caller writes.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/field/map_controller.h"
#include "battle/field/table_fixture.h"
#include "engine/scene_object.h"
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

// The battle scene's objects as tests and benchmarks build them by hand: "Battle" with the map
// controller, "Map" with the hex manager (also MapPoint), and the roots of towers, enemies and
// bullets. The controller lives as long as the world.
inline Battle::MapController& BuildFieldObjects() {
  auto field = Engine::SceneObject::Create("Battle");
  Battle::MapController& map = *field->AddComponent<Battle::MapController>();
  auto ground = Engine::SceneObject::Create("Map");
  map._HexManager = ground->AddComponent<Battle::HexManager>();
  map.MapPoint = &ground->transform();
  map.TowerPoint = &Engine::SceneObject::Create("Towers")->transform();
  map.EnemyPoint = &Engine::SceneObject::Create("Enemies")->transform();
  map.BulletPoint = &Engine::SceneObject::Create("Bullets")->transform();
  return map;
}

}  // namespace BattleTest
