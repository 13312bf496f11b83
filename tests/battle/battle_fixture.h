// A small battle for the tests of waves, kills, enemies, buffs and effects: a content root
// with the field's templates and a few unit templates (a walker with animation states and a
// tinted skinned mesh, a health bar, markers, effects, coins), a 3-row map whose one route runs
// along the top row from (1, 1) to (8, 1) with the crystal one step past its end, and tables
// that each test adjusts before Start(). After Start() every template is loaded and requests
// for loaded assets complete at once, so enemies appear inside the logic frame that spawns
// them; the driver is disabled, so rendered frames (Render) run no logic and tests step the
// logic themselves (Frames).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_bind.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_test_support.h"
#include "battle/field/battle_update.h"
#include "battle/field/map_controller.h"
#include "battle/field/map_field.h"
#include "battle/field/table_fixture.h"
#include "battle/units/enemy_ai.h"
#include "engine/asset_loader.h"
#include "engine/console.h"
#include "engine/scene_object.h"
#include "support/scratch_directory.h"
#include "table/config.h"

namespace BattleTest {

inline constexpr const char* kUnitCatalog = R"({
  "materials": {
    "Materials/Body": { "properties": { "_RimColor": [0.2, 0.3, 0.4, 1], "_Range": 0.5 } }
  },
  "animationClips": {
    "Clips/Stand": { "name": "Stand", "length": 1, "wrapMode": "loop" },
    "Clips/Run": { "name": "Run", "length": 1, "wrapMode": "loop" },
    "Clips/Hit": { "name": "Hit", "length": 0.3 },
    "Clips/Jump": { "name": "Jump", "length": 0.67 }
  },
  "atlases": { "UI/Items": { "sprites": ["card"] } },
  "templates": {
    "Crit": {
      "components": [ { "type": "Engine.RectTransform" } ],
      "children": [ { "name": "Text", "components": [ { "type": "Engine.RectTransform" }, { "type": "Engine.Text" } ] } ]
    },
    "Item": {
      "components": [ { "type": "Engine.RectTransform" } ],
      "children": [
        { "name": "Item", "components": [ { "type": "Engine.RectTransform" }, { "type": "Engine.Image" } ] },
        { "name": "Unit", "components": [ { "type": "Engine.RectTransform" }, { "type": "Engine.Image" } ] } ]
    },
    "walker": {
      "layer": 10, "tag": "monster",
      "components": [
        { "type": "Engine.BoxCollider" }, { "type": "Engine.NavMeshAgent" },
        { "type": "Engine.Animation",
          "fields": { "clips": [ { "asset": "Clips/Stand" }, { "asset": "Clips/Run" } ], "playAutomatically": false } }
      ],
      "children": [ { "name": "body", "components": [
        { "type": "Engine.SkinnedMeshRenderer", "fields": { "material": { "asset": "Materials/Body" } } } ] } ]
    },
    "plain": { "layer": 10, "tag": "monster" },
    "bloodbar": {
      "components": [ { "type": "Battle.BloodBar",
                        "fields": { "mBloodgreen": { "object": "bar/green" }, "mBloodred": { "object": "bar/red" } } } ],
      "children": [ { "name": "bar", "children": [ { "name": "green" }, { "name": "red" } ] } ]
    },
    "aim": {},
    "fx_hit": {}, "fx_dead": {}, "fx_dizzy": {},
    "crystalcoin": {
      "components": [ { "type": "Engine.Animation", "fields": { "clips": [ { "asset": "Clips/Jump" } ], "playAutomatically": false } } ],
      "children": [ { "name": "trail", "active": false } ]
    },
    "goldcoin": {
      "components": [ { "type": "Engine.Animation", "fields": { "clips": [ { "asset": "Clips/Jump" } ], "playAutomatically": false } } ],
      "children": [ { "name": "trail", "active": false } ]
    },
    "bshit": {}, "caskbreak": {}, "laserhit1a": {}, "laserhit1b": {}, "laserhit1c": {},
    "line_scenery": { "children": [ { "name": "bs", "position": [138.56, 0, 0] } ] }
  }
})";

// The battle scene of a content root, as the runner loads it: the driver, the map controller
// with its roots, and a camera.
inline constexpr const char* kSceneCatalog = R"({
  "scenes": { "Scenes/Battle": { "objects": [
    { "name": "Battle", "components": [
      { "type": "Battle.BattleUpdate" },
      { "type": "Battle.MapController", "fields": {
          "_HexManager": { "object": "Map", "component": "Battle.HexManager" },
          "MapPoint": { "object": "Map" }, "TowerPoint": { "object": "Towers" },
          "EnemyPoint": { "object": "Enemies" }, "BulletPoint": { "object": "Bullets" },
          "CameraInfo": { "object": "Main Camera" } } } ] },
    { "name": "Map", "components": [ { "type": "Battle.HexManager" } ] },
    { "name": "Towers" }, { "name": "Enemies" }, { "name": "Bullets" },
    { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Engine.Camera" } ] }
  ] } }
})";

// Writes assets/catalog.json with the field's and the units' templates and the battle scene
// into the content root `root`.
inline void WriteBattleCatalog(const std::filesystem::path& root) {
  const std::filesystem::path assets = root / "assets";
  std::filesystem::create_directories(assets);
  std::ofstream(assets / "catalog.json")
      << R"({ "include": ["field.catalog.json", "units.catalog.json", "scene.catalog.json"] })";
  std::ofstream(assets / "field.catalog.json") << kFieldCatalog;
  std::ofstream(assets / "units.catalog.json") << kUnitCatalog;
  std::ofstream(assets / "scene.catalog.json") << kSceneCatalog;
}

// Every template of both catalogs, loaded before the battle so that requests complete at once.
inline const std::vector<std::string>& BattleTemplates() {
  static const std::vector<std::string> keys{
      "ground1", "ground2", "ground3", "groundpath", "space1", "doorleft", "doorup", "doorright",
      "tower", "Crit", "Item", "walker", "plain", "bloodbar", "aim", "fx_hit", "fx_dead", "fx_dizzy",
      "crystalcoin", "goldcoin", "bshit", "caskbreak", "laserhit1a", "laserhit1b", "laserhit1c",
      "line_scenery"};
  return keys;
}

// Monster `id` of model "walker": health 10, speed 10, the offsets set-up reads.
inline table::MonsterDefine Walker(std::int32_t id, bool boss = false, std::int32_t gold = 5,
                                   std::int32_t exp = 5) {
  table::MonsterDefine monster = Monster(id, boss, gold, exp);
  monster.HP = 10;
  monster.MoveSpeed = 10;
  monster.CrystalDamage = 1;
  monster.Model = "walker";
  monster.DizzyHeight = 6;
  monster.HitEffectID = 10;
  monster.DeadEffectID = 20;
  monster.HitEffectOffsetPos = {0, 4, 0};
  monster.DeadEffectOffsetPos = {0, 2, 0};
  monster.BloodBarOffsetPos = {0, 8, 0};
  return monster;
}

// The tables of the small battle, which each test adjusts before the battle starts: chapter 1
// on map 1, monsters 1 (a walker) and 2 (a boss walker), no groups, items 1, 2, 5, 6 and 2001,
// effects 1, 2, 10 and 20, tower kind 100 and brush 3 (a neutral cask).
struct BattleSetup {
  table::CheckpointDefine chapter;
  table::MapDefine mapRow;
  std::vector<table::MonsterDefine> monsters{Walker(1), Walker(2, true, 20, 10)};
  std::vector<table::EnemyGroupDefine> groups;
  std::vector<std::int32_t> crystalUpgrade{10, 20, 30, 40};
  // The break effect of brush 3, a neutral tower of model "tower" paying 60 gold.
  std::string caskEffect = "caskbreak";

  BattleSetup() {
    chapter.Id = 1;
    chapter.MapId = 1;
    chapter.WaveNum = 1;
    chapter.MaxLv = 4;
    chapter.CrystalBlood = 20;
    chapter.PoolA = {10, 11, 12, 13};
    chapter.WaveDifficult = {1, 1, 1, 1, 1};
    chapter.WaveGold = 100;
    chapter.WaveExp = 50;
    chapter.WaveGem = 10;
    mapRow = FieldMap(8, 3);
    mapRow.SenceName = "line_scenery";
    mapRow.EndHex = {8, 1};
    mapRow.Wall = 1;
    mapRow.Door = {"1,1"};
    mapRow.Path1 = {"1,1", "2,1", "3,1", "4,1", "5,1", "6,1", "7,1", "8,1"};
  }

  std::unique_ptr<table::Config> MakeTables() const {
    auto made = std::make_unique<table::Config>();
    made->Add(chapter);
    made->Add(mapRow);
    for (const auto& monster : monsters) made->Add(monster);
    for (const auto& group : groups) made->Add(group);
    table::CommonDefine common;
    common.CrystalUpgrade = crystalUpgrade;
    made->Add(common);
    for (std::int32_t type : {1, 2, 5, 6, 2001}) {
      table::ItemDefine item;
      item.Type = type;
      item.Icon = "UI/Items&card";
      made->Add(item);
    }
    const auto effect = [&](std::int32_t id, const char* model, std::int32_t type, float showTime) {
      table::EffectDefine row;
      row.Id = id;
      row.EffectModel = model;
      row.Type = type;
      row.ShowTime = showTime;
      made->Add(row);
    };
    effect(1, "fx_dizzy", 0, 0);
    effect(2, "fx_hit", 1, 0.5f);
    effect(10, "fx_hit", 1, 0.5f);
    effect(20, "fx_dead", 1, 1.0f);
    // A burning tower of damage 40 at level 1, 80 at level 2.
    table::TowerDefine tower;
    tower.Id = 100;
    tower.Crit = {40, 80};
    made->Add(tower);
    table::BrushDefine cask = Brush(3, 4, false, "tower", 50);
    cask.GetItem = 2;
    cask.GetNumber = 60;
    cask.Effect = caskEffect;
    made->Add(cask);
    return made;
  }
};

struct BattleFixture : ::testing::Test, BattleSetup {
  BattleWorld world;
  const Korvel::Testing::ScratchDirectory scratch{"korvel-battle-test"};

  Battle::MapController* map = nullptr;
  Battle::BattleUpdate* driver = nullptr;
  std::shared_ptr<Battle::BattleController> battle;
  std::unique_ptr<InstalledTables> tables;
  std::vector<AddressableManager::TemplateHandle> loaded;

  void SetUp() override {
    Battle::RegisterFieldComponents();
    WriteBattleCatalog(scratch.Path());
    Engine::AssetLoader::Main().SetContentRoot(scratch.Path());

    map = &BuildFieldObjects();
    driver = map->sceneObject().AddComponent<Battle::BattleUpdate>().Get();
    driver->SetEnabled(false);
    battle = driver->_BattleController;
  }

  void TearDown() override {
    tables.reset();
    Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
    Engine::AssetLoader::Main().SetContentRoot({});
  }

  // Installs the tables, loads the map and every template, and prepares the battle.
  void Start() {
    tables = std::make_unique<InstalledTables>(MakeTables());
    map->LoadMap(1);
    for (const std::string& key : BattleTemplates()) loaded.push_back(AddressableManager::LoadAssetAsync(key));
    Render(3);
    Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
    battle->InitBattleInfo(1);
  }

  // Installs the tables as they now stand and prepares the battle afresh (the map stays).
  void Reinstall() {
    tables.reset();  // before the next set is installed, or its guard would clear it
    tables = std::make_unique<InstalledTables>(MakeTables());
    battle->InitBattleInfo(1);
  }

  // Rendered frames of 1/60 s (no logic: the driver is disabled).
  void Render(int frames) {
    for (int i = 0; i < frames; ++i) world.runtime->Step();
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) battle->FrameUpdateLogic();
  }

  // Starts the battle with one enemy of monster `monster` (of `health`, when given) released
  // in the first logic frame, and runs `frames` logic frames; the enemy, or null (a failed
  // expectation) when there is not exactly one.
  std::shared_ptr<Battle::EnemyAI> SpawnOne(std::int32_t monster, int frames, float health = 0) {
    for (auto& row : monsters) {
      if (row.Id == monster && health > 0) row.HP = health;
    }
    groups = {Group(10, {std::to_string(monster) + ",1,0,0"})};
    Start();
    battle->SpawnEnemy();
    Frames(frames);
    EXPECT_EQ(Battle::BattleData::List_Enemy.size(), 1u);
    return Battle::BattleData::List_Enemy.size() == 1 ? Battle::BattleData::List_Enemy.front() : nullptr;
  }

  // The enemy named `name` in the enemy list, or null.
  static std::shared_ptr<Battle::EnemyAI> Enemy(const std::string& name) {
    for (const auto& enemy : Battle::BattleData::List_Enemy) {
      if (enemy && enemy->UnitObj && enemy->UnitObj->Name() == name) return enemy;
    }
    return nullptr;
  }
  std::size_t Children(const Engine::Ref<Engine::Transform>& root) const {
    return root ? root->ChildCount() : 0;
  }
  static std::size_t ConsoleCount(const std::string& text,
                                  Engine::ConsoleEntryKind kind = Engine::ConsoleEntryKind::Log) {
    std::size_t count = 0;
    for (const auto& entry : Engine::Console::Entries()) count += entry.kind == kind && entry.text == text;
    return count;
  }
};

}  // namespace BattleTest
