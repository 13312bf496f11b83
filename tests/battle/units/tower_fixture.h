// The small battle of battle_fixture.h with towers: tower models (a turret "gun" with its
// Rotate / AttackPoint / CenterPoint parts, a buff tower "buffer" with its six bridges), bullet
// models in their three variants, a beam with a line renderer, explosion effects, walls round
// the field, and a camera looking straight down so that screen points pick cells. Tower kinds:
// 200 normal (bullet 1), 201 turning (bullet 1), 202 magic (bullet 10, a beam), 203 arcing
// (bullet 4, explosion radius 12), 210 a buff tower granting damage (1), 211 one granting range
// (4), 300 an item card that heals the crystal, 301 one that does nothing.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/field/hexagon.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/quaternion.h"

namespace BattleTest {

// Bullet and effect templates end in a variant letter that the table rows leave out: the row with
// model "shot" goes with shota, shotb and shotc. In "gun", AttackPoint stands 5 ahead of Rotate
// and its child CenterPoint 5 back again, so CenterPoint falls on Rotate's own origin.
inline constexpr const char* kTowerCatalog = R"({
  "templates": {
    "gun": { "layer": 8, "tag": "tower", "components": [ { "type": "Engine.BoxCollider", "fields": { "size": [10, 10, 10] } } ],
             "children": [
               { "name": "base", "components": [ { "type": "Engine.NavMeshObstacle" } ] },
               { "name": "Rotate", "children": [ { "name": "AttackPoint", "position": [0, 0, 5],
                   "children": [ { "name": "CenterPoint", "position": [0, 0, -5] } ] } ] } ] },
    "buffer": { "layer": 8, "tag": "tower", "components": [ { "type": "Engine.BoxCollider", "fields": { "size": [10, 10, 10] } } ],
                "children": [ { "name": "bridge1", "active": false }, { "name": "bridge2", "active": false },
                              { "name": "bridge3", "active": false }, { "name": "bridge4", "active": false },
                              { "name": "bridge5", "active": false }, { "name": "bridge6", "active": false } ] },
    "shota": {}, "shotb": {}, "shotc": {},
    "beama": { "components": [ { "type": "Engine.LineRenderer" } ] }, "beamb": {}, "beamc": {},
    "shella": {}, "shellb": {}, "shellc": {},
    "booma": {}, "boomb": {}, "boomc": {}
  }
})";

// StartTowers loads these keys before the battle is set up. They are the templates of
// kTowerCatalog plus "radius", which SetUp writes into a catalog of its own; a template added to
// the catalog needs its key here too, or it is not preloaded.
inline const std::vector<std::string>& TowerTemplates() {
  static const std::vector<std::string> keys{"gun", "buffer", "shota", "shotb", "shotc", "beama", "beamb", "beamc",
                                             "shella", "shellb", "shellc", "booma", "boomb", "boomc", "radius"};
  return keys;
}

// A test changes the rows or boomModel first, then calls StartTowers, which builds the tables from
// them, and only then uses Cell, ScreenOf and Place, which need the loaded map.
struct TowerFixture : BattleFixture {
  // Null until SetUp has run; the component belongs to the "Main Camera" object, not to the
  // fixture.
  Engine::Camera* camera = nullptr;
  // Rows are reached by position: 0 to 3 are towers 200 to 203, 4 and 5 the buff towers, 6 and 7
  // the item cards.
  std::vector<table::TowerDefine> towers;
  std::vector<table::BulletDefine> bullets;
  // The explosion effect's model, without its variant letter.
  std::string boomModel = "boom";

  void SetUp() override {
    BattleFixture::SetUp();
    const std::filesystem::path assets = scratch.Path() / "assets";
    // Each stream is a temporary, closed at the end of its statement, so the files are complete
    // before SetContentRoot is called. std::ofstream makes no directories, so assets has to exist
    // by now.
    std::ofstream(assets / "towers.catalog.json") << kTowerCatalog;
    std::ofstream(assets / "radius.catalog.json") << R"({ "templates": { "radius": {} } })";
    // Opening the file for writing empties it, so this list replaces whatever catalog.json held
    // and must name the base catalogs as well as the two new ones.
    std::ofstream(assets / "catalog.json") << R"({ "include": ["field.catalog.json", "units.catalog.json",
        "scene.catalog.json", "towers.catalog.json", "radius.catalog.json"] })";
    Engine::AssetLoader::Main().SetContentRoot(scratch.Path());
    auto view = Engine::SceneObject::Create("Main Camera");
    view->SetTag("MainCamera");
    // Above the middle of the walled area: x is (-40 + 160) / 2 = 60 and z is (-60 + 30) / 2 =
    // -15.
    view->transform().SetPosition({60, 300, -15});
    view->transform().SetRotation(Engine::Quaternion::Euler(90, 0, 0));
    camera = view->AddComponent<Engine::Camera>().Get();
    // Walls round the 8 x 3 field: x from -40 to 160, z from -60 to 30.
    Wall({60, 0, 30}, {240, 40, 4});
    // The walls overlap at the corners so that no gap is left: the long ones span x from -60 to
    // 180, past the side walls at -40 and 160.
    Wall({60, 0, -60}, {240, 40, 4});
    Wall({-40, 0, -15}, {4, 40, 120});
    Wall({160, 0, -15}, {4, 40, 120});

    towers = {Tower(200, 1, 0, "gun", 1), Tower(201, 1, 1, "gun", 1), Tower(202, 1, 2, "gun", 10),
              Tower(203, 1, 0, "gun", 4)};
    // Patched by index, so the order above matters: 1 is tower 201 and 2 is tower 202.
    towers[1].CanRotate = 1;
    towers[1].AimSpeed = 100;
    towers[2].BulletCount = 2;
    table::TowerDefine damageBuff = Tower(210, 2, 0, "buffer", 0);
    damageBuff.Buff = {1};
    table::TowerDefine rangeBuff = Tower(211, 2, 0, "buffer", 0);
    rangeBuff.Buff = {4};
    // An item card has no model and no bullet, and CanSet is 0. Cards 300 and 301 differ in Buff,
    // which 301 leaves at its default.
    table::TowerDefine heal = Tower(300, 0, 0, "", 0);
    heal.CanSet = 0;
    heal.Buff = {13};
    table::TowerDefine nothing = Tower(301, 0, 0, "", 0);
    nothing.CanSet = 0;
    towers.insert(towers.end(), {damageBuff, rangeBuff, heal, nothing});
    bullets = {Bullet(1, 1, "shot", 200, 4, 0), Bullet(4, 2, "shell", 0, 0, 12), Bullet(10, 3, "beam", 0, 0, 0)};
  }

  // Fills in the values the rows share, such as range 40 and a CD of 0.5; SetUp then changes the
  // fields in which a row differs.
  static table::TowerDefine Tower(std::int32_t id, std::int32_t type, std::int32_t mode, const char* model,
                                  std::int32_t bullet) {
    table::TowerDefine tower;
    tower.Id = id;
    tower.Type = type;
    tower.AttackType = mode;
    tower.Model = model;
    tower.Range = 40;
    tower.CD = 0.5f;
    tower.Crit = {4, 8};
    tower.Bullet = bullet;
    tower.BulletCount = 1;
    tower.BulletCreatTime = 0.1f;
    tower.CanSet = 1;
    tower.Cost = {10, 20};
    return tower;
  }
  // EffectId is fixed at 1, the Id of the effect row that Tables adds, so the two have to change
  // together.
  static table::BulletDefine Bullet(std::int32_t id, std::int32_t flight, const char* model, float speed, float radius,
                                    float explosion) {
    table::BulletDefine bullet;
    bullet.Id = id;
    bullet.AttackType = flight;
    bullet.Model = model;
    bullet.BulletParam.Speed = speed;
    bullet.BulletParam.R = radius;
    bullet.EffectId = 1;
    bullet.ExplosionRange = explosion;
    return bullet;
  }

  static void Wall(Engine::Vector3 at, Engine::Vector3 size) {
    auto wall = Engine::SceneObject::Create("wall");
    // Layers tell the kinds of object apart: 8 for the tower templates, 9 for walls, 10 for the
    // monsters of StandingEnemy.
    wall->SetLayer(9);
    wall->SetTag("wall");
    wall->transform().SetPosition(at);
    wall->AddComponent<Engine::BoxCollider>()->size = size;
  }

  // Reads towers, bullets and boomModel at the time of the call, on top of the base fixture's
  // tables.
  std::unique_ptr<table::Config> Tables() const {
    std::unique_ptr<table::Config> made = MakeTables();
    for (const auto& tower : towers) made->Add(tower);
    for (const auto& bullet : bullets) made->Add(bullet);
    table::BulletEffectDefine boom;
    boom.Id = 1;
    boom.EffectModel = boomModel;
    boom.ShowTime = 0.5f;
    made->Add(boom);
    return made;
  }

  // As BattleFixture::Start, with the towers' tables and templates.
  void StartTowers() {
    tables = std::make_unique<InstalledTables>(Tables());
    map->LoadMap(1);
    for (const std::string& key : BattleTemplates()) loaded.push_back(AddressableManager::LoadAssetAsync(key));
    for (const std::string& key : TowerTemplates()) loaded.push_back(AddressableManager::LoadAssetAsync(key));
    // These frames let the loads above finish before the completion mode changes and the battle is
    // set up.
    Render(3);
    Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
    battle->InitBattleInfo(1);
  }

  Battle::Hexagon& Cell(int x, int y) { return map->CellAt({static_cast<float>(x), static_cast<float>(y)}, "test"); }
  Engine::Vector3 ScreenOf(int x, int y) { return camera->WorldToScreenPoint(Cell(x, y).transform().Position()); }

  // Drops tower `towerId` on cell (x, y) through its screen point; the tower, or null.
  std::shared_ptr<Battle::TowerAI> Place(std::int32_t towerId, int x, int y, std::int32_t level = 1) {
    // The tower's number is one more than the towers standing: 1 for the first, 3 when two are
    // already there.
    if (!battle->SetTower(static_cast<std::int32_t>(Battle::BattleData::List_Tower.size()) + 1, towerId, level,
                          ScreenOf(x, y))) {
      return nullptr;
    }
    // Looks the tower up by the position of its cell, so the result is also null when SetTower
    // succeeds but leaves no tower on that cell.
    const std::shared_ptr<Battle::TowerAI>* found = map->TowerDic.Find(Cell(x, y).transform().Position());
    return found ? *found : nullptr;
  }

  // A walking enemy of monster 1 standing at `at` (not walking), with health `health`.
  std::shared_ptr<Battle::EnemyAI> StandingEnemy(Engine::Vector3 at, float health, std::int32_t serial) {
    auto enemy = std::make_shared<Battle::EnemyAI>();
    auto object = Engine::SceneObject::Create(std::to_string(serial));
    object->SetLayer(10);
    object->SetTag("monster");
    object->AddComponent<Engine::BoxCollider>()->size = {6, 6, 6};
    object->transform().SetLocalPosition(at);
    enemy->UnitObj = object;
    // The object, LogicPosition and LastPosition all get the same point, so the enemy starts with
    // no movement between its last position and the current one.
    enemy->LogicPosition = at;
    enemy->LastPosition = at;
    enemy->Blood = enemy->BloodMax = health;
    enemy->EnemyNum = serial;
    enemy->MonsterId = 1;
    enemy->CurrentStatus = Battle::EnumEnemyStatus::Run;
    Battle::BattleData::List_Enemy.push_back(enemy);
    return enemy;
  }
};

}  // namespace BattleTest
