/*
 * Loads small battle maps from table rows built in code and checks what the map controller leaves
 * in the scene, in its own lists and in BattleData. The usual path is to take a MapDefine from
 * FieldMap, alter a few fields, Load it and read the results through Cell, the controller's lists
 * and its HexManager. Template requests complete on a later frame by default, so a direct LoadMap
 * is usually followed by Finish or by single steps of the runtime. BattleData, the console, the
 * asset loader and the random generator are shared static state, so tests that load several maps
 * release the field and step a frame between them, and those that switch the default completion
 * set NextFrame again.
 */
#include "battle/field/map_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "battle/field/battle_data.h"
#include "battle/field/map_fixture.h"
#include "battle/field/table_text.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/mesh_renderer.h"
#include "engine/navigation.h"
#include "engine/random.h"
#include "support/route_search_literal.h"

namespace {

using BattleTest::FieldMap;
using Battle::Hexagon;
using XY = std::pair<int, int>;

// Gives the 1-based column and row, so expected neighbours and cells can be written as plain
// number pairs and compared as a whole.
XY At(const Hexagon& cell) { return {cell.PosX, cell.PosY}; }

// Keeps slot order and skips empty slots. Comparing the result therefore checks the order of the
// links as well as their set, but would not notice a gap between two filled slots.
std::vector<XY> NeighborCoordinates(const Hexagon& cell) {
  std::vector<XY> out;
  for (const auto& neighbor : cell.Neighbors) {
    if (neighbor) out.push_back(At(*neighbor));
  }
  return out;
}

// Looks at direct children only, and adds 1 for each name that matches because the comparison
// converts to 0 or 1.
int ChildrenNamed(const Hexagon& cell, const std::string& name) {
  int count = 0;
  for (Engine::Transform* child : cell.transform().Children()) count += child->sceneObject().Name() == name;
  return count;
}

// The object must carry a MeshRenderer, since the component is used without a check.
bool RendererShown(const Engine::SceneObject& object) {
  return object.GetComponent<Engine::MeshRenderer>()->Enabled();
}

struct MapControllerTest : BattleTest::MapFixture {
  // Console errors of failed asset completions.
  static std::size_t CompletionErrors() {
    // The count covers everything since the console was last cleared, so a test that wants the
    // errors of one load clears the entries before it.
    std::size_t count = 0;
    for (const auto& entry : Engine::Console::Entries()) {
      count += entry.kind == Engine::ConsoleEntryKind::Error &&
               entry.text.starts_with("Asset completion of '");
    }
    return count;
  }
};

// Rows 1 and 3 hold 5 cells and row 2 holds 6, which gives 5 + 6 + 5 = 16. The same total is
// expected in the list, the dictionary and the HexManager, because a load has to fill them
// together.
TEST_F(MapControllerTest, FiveByThreeMapHasSixteenNamedLinkedCells) {
  Load(FieldMap(5, 3));
  ASSERT_EQ(map->AllHexagon.size(), 16u);
  EXPECT_EQ(map->BattleMapList.size(), 16u);
  EXPECT_EQ(map->AllHexagonDic.Count(), 16u);
  EXPECT_EQ(map->_HexManager->GetAllHex().Count(), 16u);
  EXPECT_EQ(map->MapX, 5);
  EXPECT_EQ(map->MapY, 3);
  const std::vector<std::string> firstNames = {"Ground01_01", "Ground11_01", "Ground21_01",
                                               "Ground31_01", "Ground41_01", "Ground01_11"};
  for (std::size_t i = 0; i < firstNames.size(); ++i) EXPECT_EQ(map->AllHexagon[i]->Name(), firstNames[i]);
  // Creation goes row by row, so index 10 comes after 5 cells of the first row and 5 of the
  // second: it is the sixth cell of row 2. The digit after "Ground" is the zero-based column, here
  // 5, while PosX is 6.
  EXPECT_EQ(map->AllHexagon[10]->Name(), "Ground51_11");
  EXPECT_EQ(map->_HexManager->GetHexByName("Ground51_11").Get(), &Cell(6, 2));
  EXPECT_FALSE(map->_HexManager->GetHexByName("Ground61_11"));

  // Odd rows stick out half a cell on both sides; their end cells hold no tower.
  EXPECT_EQ(Cell(1, 2).transform().LocalPosition(), (Engine::Vector3{-8.66f, 0, -15}));
  // The sixth cell of the shifted row lies at 86.6 - 8.66 = 77.94, half a cell beyond the last
  // cell of row 1 at 17.32 * 4 = 69.28.
  EXPECT_EQ(Cell(6, 2).Pos, (Engine::Vector3{17.32f * 5 - 8.66f, 0, -15}));
  EXPECT_EQ(Cell(3, 3).Pos, (Engine::Vector3{17.32f * 2, 0, -30}));
  for (const auto& cell : map->AllHexagon) {
    const XY xy = At(*cell);
    const bool rowEnd = xy == XY{1, 2} || xy == XY{6, 2};
    const bool startOrEnd = xy == XY{1, 1} || xy == XY{5, 3};
    EXPECT_EQ(cell->SetTowerFlag, !rowEnd && !startOrEnd) << xy.first << "," << xy.second;
    EXPECT_TRUE(cell->PassFlag);
  }
  EXPECT_EQ(map->StartHex.Get(), &Cell(1, 1));
  EXPECT_EQ(map->EndHex.Get(), &Cell(5, 3));

  // Slots: the previous row, then left and right, then the next row, each pair left to right.
  EXPECT_EQ(NeighborCoordinates(Cell(1, 1)), (std::vector<XY>{{2, 1}, {1, 2}, {2, 2}}));
  EXPECT_EQ(NeighborCoordinates(Cell(2, 2)),
            (std::vector<XY>{{1, 1}, {2, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}}));
  // The right end of the shifted row touches just one cell in each adjoining row and one to its
  // left, so three links are all it gets.
  EXPECT_EQ(NeighborCoordinates(Cell(6, 2)), (std::vector<XY>{{5, 1}, {5, 2}, {5, 3}}));
  EXPECT_EQ(ConsoleCount("地图加载完成"), 1u);

  EXPECT_EQ(camera->transform().LocalPosition(), (Engine::Vector3{10, 200, -20}));
  EXPECT_EQ(camera->orthographicSize, 45.0f);
  // Three ground templates are kept for the controller's lifetime.
  EXPECT_EQ(map->AssetList.size(), 3u);
}

// The children are met in the order they were attached. Two cells are registered before the
// repeated name throws, and the fifth child is never reached, which is why its name must not be
// found afterwards.
TEST_F(MapControllerTest, HexManagerStopsAtASecondCellOfTheSameName) {
  auto root = Engine::SceneObject::Create("grid");
  auto manager = root->AddComponent<Battle::HexManager>();
  std::vector<Hexagon*> cells;
  for (const char* name : {"Ground01_01", "plain", "Ground11_01", "Ground01_01", "Ground21_01"}) {
    auto child = Engine::SceneObject::Create(name);
    child->transform().SetParent(&root->transform());
    if (std::string(name) != "plain") cells.push_back(child->AddComponent<Hexagon>().Get());
  }
  EXPECT_THROW(manager->Init(), std::runtime_error);
  EXPECT_EQ(manager->GetAllHex().Count(), 2u) << "registration stops at the duplicate";
  EXPECT_EQ(manager->GetHexByName("Ground11_01").Get(), cells[1]);
  EXPECT_FALSE(manager->GetHexByName("Ground21_01"));
  EXPECT_FALSE(manager->GetHexByName("plain")) << "children without a cell are not registered";
}

// HexManager's three searches on the cells of a loaded map give what the list-scanning search
// gives from the same cell state: the answer, the route, and every cell's Father, G and H.
// Between searches the map root, its parent and single cells move, turn and scale, so H values
// taken from the cells' kept world positions must follow every change.
TEST_F(MapControllerTest, HexManagerSearchesMatchListScanningOnALoadedMap) {
  Load(FieldMap(8, 6));
  auto holder = Engine::SceneObject::Create("Holder");
  // Keys are query numbers. Each change runs before the state of its query is recorded, so both
  // searches see the same transforms. The last one scales a parent of the map root, which moves
  // cells whose own local values stay untouched.
  const std::map<int, std::function<void()>> changes = {
      {5, [&] { mapRoot->SetLocalPosition({3.5f, 1.25f, -7.75f}); }},
      {9, [&] { mapRoot->SetLocalEulerAngles({0, 33, 0}); }},
      {13, [&] { mapRoot->SetLocalScale({1.5f, 1, 0.75f}); }},
      {17, [&] { map->AllHexagon[7]->transform().SetLocalPosition({1, 2, 3}); }},
      {21, [&] { mapRoot->SetParent(&holder->transform(), false); }},
      {25, [&] { holder->transform().SetLocalEulerAngles({10, 0, 5}); }},
      {29, [&] { map->AllHexagon[3]->transform().SetParent(&holder->transform()); }},
      {33, [&] { holder->transform().SetLocalScale({2, 2, 2}); }},
  };
  // Floats are compared exactly through the defaulted operator: the two searches must produce the
  // same G and H to the last bit, not merely close values.
  struct CellState {
    Hexagon* father;
    float g, h;
    bool operator==(const CellState&) const = default;
  };
  const auto snapshot = [&] {
    std::vector<CellState> state;
    for (const auto& cell : map->AllHexagon) state.push_back({cell->Father.Get(), cell->GValue, cell->HValue});
    return state;
  };
  // The literal search writes into the real cells, so its traces have to be taken back before
  // HexManager runs. Otherwise the second search would start from finished marks instead of the
  // same input. The vector must have the order of AllHexagon, as snapshot produces it.
  const auto restore = [&](const std::vector<CellState>& state) {
    for (std::size_t i = 0; i < state.size(); ++i) {
      map->AllHexagon[i]->SetFatherHexagon(state[i].father);
      map->AllHexagon[i]->GValue = state[i].g;
      map->AllHexagon[i]->HValue = state[i].h;
    }
  };
  Battle::RouteSearchLiteral<Hexagon> literal;
  Engine::Random::InitState(99);
  const int count = static_cast<int>(map->AllHexagon.size());
  // Father, G and H are not reset between queries, so each search also starts from whatever the
  // previous one left in the cells. Every eighth query uses one cell as both ends.
  for (int query = 0; query < 40; ++query) {
    if (const auto change = changes.find(query); change != changes.end()) change->second();
    // The integer range excludes its upper bound, as the index draws below rely on, so a cell is
    // blocked when 0 comes out of 0 to 3, about one time in four.
    for (const auto& cell : map->AllHexagon) cell->PassFlag = Engine::Random::Range(0, 4) != 0;
    Hexagon* from = map->AllHexagon[Engine::Random::Range(0, count)].Get();
    Hexagon* to = query % 8 == 0 ? from : map->AllHexagon[Engine::Random::Range(0, count)].Get();
    const bool ignorePass = query % 3 == 0;
    const std::vector<CellState> before = snapshot();
    std::vector<Hexagon*> expected;
    const bool found = literal.Run(from, to,
                                   ignorePass ? Battle::RoutePassRule::IgnorePassFlag
                                              : Battle::RoutePassRule::SkipImpassable,
                                   &expected);
    const std::vector<CellState> after = snapshot();
    restore(before);
    // The query number picks the search: multiples of 3 ignore PassFlag and ask for the distance,
    // the remaining even numbers ask whether a route exists, and the remaining odd ones ask for
    // the route itself. Query 9 thus measures, 10 tests and 13 compares the route.
    if (ignorePass) {
      // The distance counts steps, not cells: a route of 4 cells is expected as 3, and -1 stands
      // for no route.
      EXPECT_EQ(map->_HexManager->GetRouteDis(from, to), found ? static_cast<int>(expected.size()) - 1 : -1);
    } else if (query % 2 == 0) {
      EXPECT_EQ(map->_HexManager->IsRouteCanPass(from, to), found);
    } else {
      std::vector<Hexagon*> route;
      for (const auto& cell : map->_HexManager->SearchRoute(from, to)) route.push_back(cell.Get());
      EXPECT_EQ(route, found ? expected : std::vector<Hexagon*>{});
    }
    // Stops at the first difference, because later queries build on this state and would only
    // repeat the failure.
    ASSERT_TRUE(snapshot() == after) << "query " << query;
  }
}

// The request is made before the cell has run its first frame, so it has to be remembered and
// applied when the cell runs. Once it has run, ShowRender takes effect within the call, as the
// last three lines show without another step.
TEST_F(MapControllerTest, ShowRenderBeforeTheFirstFrameHidesBothRenderersWhenTheCellRuns) {
  auto object = Engine::SceneObject::Create("cell");
  object->AddComponent<Engine::MeshRenderer>();
  auto outline = Engine::SceneObject::Create("fs");
  outline->transform().SetParent(&object->transform());
  outline->AddComponent<Engine::MeshRenderer>();
  auto cell = object->AddComponent<Hexagon>();
  cell->ShowRender(false);
  EXPECT_TRUE(RendererShown(*object)) << "nothing changes before the cell runs";
  world.runtime->Step();
  EXPECT_FALSE(RendererShown(*object));
  EXPECT_FALSE(RendererShown(*outline));
  cell->ShowRender(true);
  EXPECT_TRUE(RendererShown(*object));
  EXPECT_TRUE(RendererShown(*outline));
}

// The three routes list seven points but only six different cells, since (3, 1) ends both the
// first and the second route. A marker added per point instead of per cell would give that cell
// two groundpath children.
TEST_F(MapControllerTest, RoutesMarkTheirCellsOnceAndPlaceTheirDoors) {
  table::MapDefine define = FieldMap(6, 4);
  define.Door = {"1,1", "2,2", "3,3"};
  define.Path1 = {"1,1", "2,1", "3,1"};
  define.Path2 = {"4,1", "3,1"};
  define.Path3 = {"6,3", "5,3"};
  Load(define);
  ASSERT_EQ(map->PathInfoList.size(), 3u);
  EXPECT_TRUE(map->PointPath);
  // Index 1 is the second route, built from the second Door entry and Path2. Its points keep the
  // order of the table.
  const auto& top = *map->PathInfoList[1];
  EXPECT_EQ(top.PathId, 2);
  EXPECT_EQ(top.EnemyPoolId, 2);
  EXPECT_EQ(top.PathDir, 2);
  EXPECT_EQ(top.Path, (std::vector<Engine::Vector2>{{4, 1}, {3, 1}}));
  for (const XY& xy : {XY{1, 1}, XY{2, 1}, XY{3, 1}, XY{4, 1}, XY{6, 3}, XY{5, 3}}) {
    Hexagon& cell = Cell(xy.first, xy.second);
    EXPECT_FALSE(cell.IsRender);
    EXPECT_FALSE(RendererShown(cell.sceneObject()));
    EXPECT_TRUE(cell.PassFlag);
    EXPECT_FALSE(cell.SetTowerFlag);
    EXPECT_EQ(ChildrenNamed(cell, "groundpath"), 1) << "shared cells get one marker too";
    ASSERT_TRUE(cell.Obj_NavObs);
    EXPECT_EQ(cell.Obj_NavObs->transform().LocalPosition(), Engine::Vector3::zero());
  }
  EXPECT_TRUE(Cell(2, 2).IsRender);
  EXPECT_EQ(ChildrenNamed(Cell(2, 2), "groundpath"), 0);

  // Scenery first, then one door per route by side.
  ASSERT_EQ(map->OtherMapList.size(), 4u);
  std::vector<std::pair<std::string, Engine::Vector3>> doors;
  for (const auto& object : map->OtherMapList) {
    if (object->Name() != "scenery") doors.emplace_back(object->Name(), object->transform().LocalPosition());
  }
  // Each door stands at the first cell of its route: (1, 1), (4, 1) and (6, 3). The upper one is
  // set 3 units further left, so it is at 51.96 - 3 = 48.96 rather than on the cell centre.
  EXPECT_EQ(doors, (std::vector<std::pair<std::string, Engine::Vector3>>{
                       {"doorleft", {0, 0, 0}},
                       {"doorup", {17.32f * 3 - 3, 0, 0}},  // 48.96
                       {"doorright", {17.32f * 5, 0, -30}}}));
  EXPECT_NEAR(doors[1].second.x, 48.96f, 1e-4f);
}

TEST_F(MapControllerTest, SceneryGivesTheCrystalAndPlacesTheEdgeMarkers) {
  Load(FieldMap(5, 3));
  ASSERT_TRUE(map->Obj_Crystal);
  EXPECT_EQ(map->Obj_Crystal->Name(), "bs");
  EXPECT_EQ(map->Obj_Down->transform().Position(), map->Obj_Crystal->transform().Position());
  // With MapX 5 the marker is at 86.6, one cell spacing past the last cell of the first row at
  // 69.28.
  EXPECT_EQ(map->Obj_Right->transform().LocalPosition(), (Engine::Vector3{17.32f * 5, 0, 0}));
  ASSERT_EQ(map->OtherMapList.size(), 1u) << "no routes, no doors";
  EXPECT_EQ(map->OtherMapList[0]->transform().Parent(), mapRoot);
}

// A map with no Door entries has no routes to protect, so CheckTowerCanSet depends on the way from
// the start cell to the end cell. It answers from the current PassFlag values, which is why
// changing one flag by hand is enough to flip the result.
TEST_F(MapControllerTest, WithoutDoorsPlacementRunsTheRouteCheck) {
  table::MapDefine define = FieldMap(4, 1);
  Load(define);
  EXPECT_TRUE(map->PathInfoList.empty());
  EXPECT_FALSE(map->PointPath);
  for (const auto& cell : map->AllHexagon) EXPECT_FALSE(cell->Obj_NavObs);
  EXPECT_TRUE(map->CheckTowerCanSet());
  Cell(2, 1).PassFlag = false;  // a single row: any blocked cell cuts the crystal off
  EXPECT_FALSE(map->CheckTowerCanSet());
}

TEST_F(MapControllerTest, WaterAndNeutralTowersAndOtherBrushTypes) {
  table::MapDefine define = FieldMap(5, 3);
  // Each entry is column, row and brush id. Brush 1 is water here and 3 a neutral tower, which is
  // listed twice for cell (2, 1) to provoke the duplicate. Brush 6 has no effect as a fixed entry.
  define.SpecialHex = {"3,1,1", "2,1,3", "2,1,3", "4,1,6"};
  Load(define);
  Hexagon& water = Cell(3, 1);
  EXPECT_FALSE(water.IsRender);
  EXPECT_FALSE(RendererShown(water.sceneObject()));
  EXPECT_FALSE(water.PassFlag);
  EXPECT_FALSE(water.SetTowerFlag);
  ASSERT_TRUE(water.Obj_NavObs);
  Engine::Transform* base = water.Obj_NavObs->transform().Find("base");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->sceneObject().GetComponent<Engine::NavMeshObstacle>()->size,
            (Engine::Vector3{19, 3, 16}));
  EXPECT_EQ(water.Obj_NavObs->transform().Parent(), &water.transform());

  // The second tower on the same cell is reported and left unregistered in the scene.
  ASSERT_EQ(map->EnemyTowerDic.Count(), 1u);
  ASSERT_EQ(Battle::BattleData::List_Enemy.size(), 1u);
  const auto& tower = Battle::BattleData::List_Enemy[0];
  EXPECT_EQ(map->EnemyTowerDic.Find({2, 1})->get(), tower.get());
  EXPECT_TRUE(tower->IsNeutralTower);
  EXPECT_FALSE(tower->CommonTarget);
  EXPECT_EQ(tower->MonsterId, 3);
  EXPECT_EQ(tower->Blood, 50.0f);
  EXPECT_EQ(tower->Pos, (Engine::Vector2{2, 1}));
  EXPECT_EQ(tower->UnitObj->Name(), "tower2_1");
  EXPECT_EQ(tower->UnitObj->transform().Parent(), towerRoot);
  EXPECT_EQ(tower->LogicPosition, Cell(2, 1).Pos);
  // Both tower objects exist under the tower root although only the first is in EnemyTowerDic and
  // List_Enemy, so the number of scene children is not the number of registered towers.
  EXPECT_EQ(towerRoot->Children().size(), 2u);
  EXPECT_EQ(ConsoleCount("配置有错地图ID：1刷子ID：3", Engine::ConsoleEntryKind::Error), 1u);
  EXPECT_FALSE(Cell(2, 1).PassFlag);

  // A fixed brush of another type changes nothing.
  EXPECT_TRUE(Cell(4, 1).PassFlag);
  EXPECT_TRUE(Cell(4, 1).SetTowerFlag);
  EXPECT_FALSE(Cell(4, 1).Obj_NavObs);
}

// Every cell but (4, 2) is taken by a route or by fixed water listed after the random brush:
// the random brush can only land there if the fixed ones went first.
TEST_F(MapControllerTest, FixedBrushesArePlacedBeforeRandomOnes) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    Engine::Random::InitState(seed);
    table::MapDefine define = FieldMap(4, 2);
    // With (4, 1) as the end cell, (4, 2) stays open to the random brush.
    define.EndHex = {4, 1};
    define.Door = {"1,1"};
    define.Path1 = {"1,2"};
    // The entry starting with 0,0 names no cell and is the random one; it comes first in the list
    // on purpose. The four water cells wall (1, 1) and (1, 2) off from the end, so the brush can
    // land only because a map with a route does not refuse it for cutting the way.
    define.SpecialHex = {"0,0,2", "2,1,1", "3,1,1", "2,2,1", "3,2,1"};
    Load(define);
    EXPECT_FALSE(Cell(4, 2).PassFlag) << seed;
    EXPECT_FALSE(Cell(4, 2).IsRender) << seed;
    ASSERT_TRUE(Cell(4, 2).Obj_NavObs) << seed;
    map->ReleaseBattleMapAsset();
    world.runtime->Step();
  }
}

// A map without routes: a random brush never cuts the crystal off, whatever the draw.
TEST_F(MapControllerTest, RandomBrushesKeepTheCrystalReachable) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    Engine::Random::InitState(seed);
    Engine::Console::ClearEntries();
    table::MapDefine define = FieldMap(4, 3);
    // Four random entries must block exactly four cells, so no two draws may share one. The entry
    // with brush 4 makes the single neutral tower counted below, which blocks its cell like the
    // water does.
    define.SpecialHex = {"0,0,2", "0,0,2", "0,0,4", "0,0,2"};
    Load(define);
    int blocked = 0;
    for (const auto& cell : map->AllHexagon) blocked += !cell->PassFlag;
    EXPECT_EQ(blocked, 4) << seed;
    EXPECT_EQ(ConsoleCount("地图加载完成"), 1u);
    EXPECT_EQ(map->EnemyTowerDic.Count(), 1u) << seed;
    EXPECT_TRUE(map->_HexManager->IsRouteCanPass(map->StartHex.Get(), map->EndHex.Get())) << seed;
    map->ReleaseBattleMapAsset();
    world.runtime->Step();
  }
}

// On the 4 x 1 map only (2, 1) and (3, 1) can be drawn, and blocking either one separates the
// ends, so the pick has to be undone: no cell may stay blocked and no obstacle may be left behind.
// The single error line must name both the map and the brush.
TEST_F(MapControllerTest, RandomBrushWithoutAnAcceptableCellIsLeftOutWithOneErrorLine) {
  struct Case {
    const char* what;
    int sizeX;
  };
  // 4 x 1: both candidate cells cut the only corridor; 2 x 1: no candidate at all.
  for (const Case& c : {Case{"every candidate cuts the route", 4}, Case{"no candidate", 2}}) {
    Engine::Console::ClearEntries();
    table::MapDefine define = FieldMap(c.sizeX, 1);
    define.SpecialHex = {"0,0,2"};
    Load(define);
    for (const auto& cell : map->AllHexagon) {
      EXPECT_TRUE(cell->PassFlag) << c.what;
      EXPECT_FALSE(cell->Obj_NavObs) << c.what;
    }
    std::size_t errors = 0;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind != Engine::ConsoleEntryKind::Error) continue;
      ++errors;
      EXPECT_NE(entry.text.find("map 1"), std::string::npos) << entry.text;
      EXPECT_NE(entry.text.find("brush 2"), std::string::npos) << entry.text;
    }
    EXPECT_EQ(errors, 1u) << c.what;
    map->ReleaseBattleMapAsset();
    world.runtime->Step();
  }
}

// Unlike a fixed entry of an unhandled type, which leaves its cell passable, a random one has
// already blocked the cell it drew. PassFlag is therefore the only thing that changes: the cell
// stays visible, keeps its tower flag and gets no obstacle.
TEST_F(MapControllerTest, RandomBrushOfAnotherTypeStillBlocksItsCell) {
  table::MapDefine define = FieldMap(3, 2);
  define.Door = {"1,1"};
  define.Path1 = {"1,1"};
  define.SpecialHex = {"0,0,5"};
  Load(define);
  int blocked = 0;
  for (const auto& cell : map->AllHexagon) {
    if (cell->PassFlag) continue;
    ++blocked;
    EXPECT_TRUE(cell->SetTowerFlag) << "nothing but the pick touched it";
    EXPECT_TRUE(cell->IsRender);
    EXPECT_FALSE(cell->Obj_NavObs);
  }
  EXPECT_EQ(blocked, 1);
}

TEST_F(MapControllerTest, ReleaseEmptiesTheFieldAndTheNextMapLoads) {
  table::MapDefine define = FieldMap(5, 3);
  define.Door = {"1,1"};
  define.Path1 = {"1,1", "2,1"};
  define.SpecialHex = {"3,2,3"};
  Load(define);
  // The test keeps its own pointer to the bullet, so the object outlives the emptied list and its
  // UnitObj can still be examined at the end.
  auto bullet = std::make_shared<Battle::BulletAI>();
  bullet->UnitObj = Engine::SceneObject::Create("bullet");
  Battle::BattleData::List_Bullet.push_back(bullet);
  Battle::BattleData::List_Tower.push_back(std::make_shared<Battle::TowerAI>());
  map->TowerList.push_back(Engine::SceneObject::Create("placed"));
  map->TowerDic.Insert({1, 2, 3}, Battle::BattleData::List_Tower[0]);
  // These references are taken before the release because the lists that lead to the objects are
  // empty afterwards. They turn false once the object they refer to is destroyed.
  const Engine::Ref<Engine::SceneObject> firstCell(&map->AllHexagon[0]->sceneObject());
  const Engine::Ref<Engine::SceneObject> neutral = Battle::BattleData::List_Enemy.at(0)->UnitObj;

  map->ReleaseBattleMapAsset();
  EXPECT_EQ(ConsoleCount("战斗场景数据清理"), 1u);
  EXPECT_TRUE(map->AllHexagon.empty());
  EXPECT_EQ(map->AllHexagonDic.Count(), 0u);
  EXPECT_TRUE(map->BattleMapList.empty());
  EXPECT_TRUE(map->OtherMapList.empty());
  EXPECT_TRUE(map->TowerList.empty());
  EXPECT_EQ(map->TowerDic.Count(), 0u);
  EXPECT_EQ(map->EnemyTowerDic.Count(), 0u);
  EXPECT_TRUE(map->GroundType.empty());
  EXPECT_EQ(map->_HexManager->GetAllHex().Count(), 0u);
  EXPECT_TRUE(Battle::BattleData::List_Enemy.empty());
  EXPECT_TRUE(Battle::BattleData::List_Bullet.empty());
  EXPECT_TRUE(Battle::BattleData::List_Tower.empty());
  EXPECT_EQ(map->PathInfoList.size(), 1u) << "routes stay until the next load";
  EXPECT_EQ(map->AssetList.size(), 3u) << "ground templates stay loaded";
  // The lists must be empty as soon as the release returns, while the scene objects are checked
  // only after a further frame.
  world.runtime->Step();
  EXPECT_FALSE(firstCell);
  EXPECT_FALSE(neutral);
  EXPECT_FALSE(bullet->UnitObj);
  EXPECT_TRUE(mapRoot->Children().empty());

  // Already-loaded templates may complete within the request; the next load still works.
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
  map->LoadMap(1);
  Finish();
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  EXPECT_EQ(map->AllHexagon.size(), 16u);
  // The release keeps the three ground templates and a load adds three more, so two loads give 3 +
  // 3 = 6.
  EXPECT_EQ(map->AssetList.size(), 6u);
  EXPECT_EQ(map->EnemyTowerDic.Count(), 1u);
  EXPECT_EQ(map->_HexManager->GetAllHex().Count(), 16u);
}

// A data error found by LoadMap itself reaches its caller; one found by a request's completion
// on a later frame is reported on the console and stops that completion only.
TEST_F(MapControllerTest, DataErrorsStopTheLoadWithAnError) {
  struct Case {
    const char* what;
    std::function<void(table::MapDefine&)> damage;
    std::int32_t chapter;
    bool duringLoad;  // raised by LoadMap itself, or by a request's completion
  };
  // Faults in rows, doors, route text and the camera list show up while LoadMap reads the tables.
  // Those that need a cell to exist, such as a start of (9, 9) or a route point (7, 1) in a row of
  // five, cannot be noticed before the ground has been built, which happens in a completion.
  const Case cases[] = {
      {"no chapter row", [](table::MapDefine&) {}, 9, true},
      {"no map row", [](table::MapDefine& m) { m.Id = 2; }, 1, true},
      {"door that does not parse", [](table::MapDefine& m) { m.Door = {"1;1"}; }, 1, true},
      {"route point that does not parse", [](table::MapDefine& m) { m.Door = {"1,1"}; m.Path1 = {"a,1"}; }, 1, true},
      {"camera list too short", [](table::MapDefine& m) { m.CameraInfo = {1, 2, 3}; }, 1, true},
      {"start naming no cell", [](table::MapDefine& m) { m.StartHex = {9, 9}; }, 1, false},
      {"end list too short", [](table::MapDefine& m) { m.EndHex = {1}; }, 1, false},
      {"route point outside the grid", [](table::MapDefine& m) { m.Door = {"1,1"}; m.Path1 = {"7,1"}; }, 1, false},
      {"terrain entry too short", [](table::MapDefine& m) { m.SpecialHex = {"1,1"}; }, 1, false},
      {"brush without a row", [](table::MapDefine& m) { m.SpecialHex = {"2,1,77"}; }, 1, false},
      // Rejected before its template is requested, so no later frame fails on it again.
      {"neutral tower naming no cell", [](table::MapDefine& m) { m.SpecialHex = {"9,9,3"}; }, 1, false},
  };
  for (const Case& c : cases) {
    table::MapDefine define = FieldMap(5, 3);
    c.damage(define);
    auto set = BattleTest::FieldTables(define);
    set->Checkpoint[0].MapId = 1;  // "no map row" renames the map away from it
    // The lookups have to be rebuilt after MapId was changed, or they would not be sure to match
    // the rows.
    set->BuildIndexes();
    // The old installation must be gone before the new one is made. A plain assignment would
    // construct the new object first and run the old one's destructor after it.
    tables.reset();
    tables = std::make_unique<BattleTest::InstalledTables>(std::move(set));
    Engine::Console::ClearEntries();
    if (c.duringLoad) {
      EXPECT_THROW(map->LoadMap(c.chapter), Battle::BattleDataError) << c.what;
    } else {
      map->LoadMap(c.chapter);
      EXPECT_NO_THROW(Finish()) << c.what;
      EXPECT_EQ(CompletionErrors(), 1u) << c.what;
    }
    // Requests started before the fault complete without failing again.
    EXPECT_NO_THROW(Finish()) << c.what;
    // The second Finish must not raise the count: a failed completion is reported once and is not
    // tried again on later frames.
    EXPECT_EQ(CompletionErrors(), c.duringLoad ? 0u : 1u) << c.what;
    map->ReleaseBattleMapAsset();
    Engine::AssetLoader::Main().SetContentRoot(root);
    world.runtime->Step();
  }
}


// The same data errors stay the caller's when the templates are loaded and requests complete
// within LoadMap; a second LoadMap without a release is reported without ending the frame.
TEST_F(MapControllerTest, DataErrorsOfCompletionsAtOnceReachTheCallerAndASecondLoadIsReported) {
  Load(FieldMap(5, 3));
  ASSERT_EQ(map->AllHexagon.size(), 16u);
  Engine::Console::ClearEntries();
  // The field still holds the 16 cells of the first load, which this one collides with. How many
  // of its completions fail is left open, so the check asks for at least one error.
  map->LoadMap(1);
  EXPECT_NO_THROW(Finish());
  EXPECT_GE(CompletionErrors(), 1u);

  map->ReleaseBattleMapAsset();
  world.runtime->Step();
  table::MapDefine define = FieldMap(5, 3);
  define.StartHex = {9, 9};
  tables.reset();
  tables = std::make_unique<BattleTest::InstalledTables>(BattleTest::FieldTables(define));
  // The earlier loads have already brought the templates in, so with this setting the requests
  // complete inside LoadMap and the bad start cell is thrown straight to the caller. With
  // NextFrame the same fault would only reach the console.
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
  EXPECT_THROW(map->LoadMap(1), Battle::BattleDataError);
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
}

// The map loader's completions belong to it: once the controller is gone, those still pending
// do nothing (no cells, no doors, no scenery, no markers, no neutral tower).
TEST_F(MapControllerTest, CompletionsPendingWhenTheControllerIsDestroyedDoNothing) {
  struct Case {
    const char* what;
    int framesBeforeDestroy;  // 0: ground, scenery and doors pending; 1: markers and tower
    bool immediate;
  };
  const Case cases[] = {
      {"destroyed in the frame of the load", 0, false},
      {"destroyed at once after the load", 0, true},
      {"destroyed once the ground is built", 1, false},
      {"destroyed at once once the ground is built", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table::MapDefine define = FieldMap(5, 3);
    define.Door = {"1,1"};
    define.Path1 = {"1,2", "2,2"};
    define.SpecialHex = {"3,1,1", "4,1,3"};
    tables.reset();
    tables = std::make_unique<BattleTest::InstalledTables>(BattleTest::FieldTables(define));
    // The load and the destruction happen within one frame, as a script or a hook would.
    std::size_t built = 0;
    std::size_t towers = 0;
    // Records how many children both roots have just before the controller goes, as the later
    // checks allow no further ones. The field pointer is captured by value because the map
    // variable is cleared before this runs; the other captures are locals of the same loop pass,
    // which outlive the steps below.
    const auto destroy = [&, field = &map->sceneObject()] {
      built = mapRoot->Children().size();
      towers = towerRoot->Children().size();
      if (c.immediate) {
        Engine::Object::DestroyImmediate(field);
      } else {
        Engine::Object::Destroy(field);
      }
    };
    map->Invoke(
        [&, controller = map] {
          controller->LoadMap(1);
          if (c.framesBeforeDestroy == 0) {
            destroy();
          } else {
            controller->Invoke(destroy, 0);  // the next frame, once the ground is built
          }
        },
        0);
    map = nullptr;
    const auto errorCount = [] {
      std::size_t count = 0;
      for (const auto& entry : Engine::Console::Entries()) count += entry.kind == Engine::ConsoleEntryKind::Error;
      return count;
    };
    // The console is not cleared between cases, so the check compares against this starting value
    // instead of zero.
    const std::size_t errors = errorCount();
    world.runtime->Step();  // the load, and the destruction when it is in the same frame
    world.runtime->Step();  // the ground, and the destruction when it waited for it
    EXPECT_NO_THROW(Finish());
    EXPECT_EQ(mapRoot->Children().size(), built);
    EXPECT_EQ(towerRoot->Children().size(), towers);
    EXPECT_TRUE(Battle::BattleData::List_Enemy.empty());
    EXPECT_EQ(errorCount(), errors);

    // The next controller loads a map of its own.
    Battle::BattleData::List_Enemy.clear();
    for (Engine::Transform* child : mapRoot->Children()) Engine::Object::Destroy(&child->sceneObject());
    for (Engine::Transform* child : towerRoot->Children()) Engine::Object::Destroy(&child->sceneObject());
    // The HexManager sits on the map root and survives the controller, so it still knows the old
    // cells by name. Left uncleared, it would stop at the first cell of the next map as a
    // duplicate.
    mapRoot->sceneObject().GetComponent<Battle::HexManager>()->Clear();
    world.runtime->Step();
    auto next = Engine::SceneObject::Create("Battle");
    // The fixture's pointer has to name a live controller again, since the next pass of the loop
    // starts from it. The manager and both roots are connected by hand because the new object
    // starts without them.
    map = next->AddComponent<Battle::MapController>().Get();
    map->_HexManager = mapRoot->sceneObject().GetComponent<Battle::HexManager>();
    map->MapPoint = mapRoot;
    map->TowerPoint = towerRoot;
    map->LoadMap(1);
    EXPECT_NO_THROW(Finish());
    EXPECT_EQ(map->AllHexagon.size(), 16u);
    map->ReleaseBattleMapAsset();
    world.runtime->Step();
  }
}

}  // namespace
