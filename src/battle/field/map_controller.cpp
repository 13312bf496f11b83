/*
 * Builds a battle map from its table rows in steps driven by asset completions. LoadMap reads the
 * routes and the size at once, then starts the requests; the last ground template to arrive lays
 * out the cells, links neighbours, marks routes and applies brushes, in that order. Scenery and
 * doors arrive independently and read only the routes and the size, so they may come before or
 * after the cells. Cells are found by one-based grid coordinates through AllHexagonDic, which
 * CellAt turns into an error when nothing is there. ReleaseBattleMapAsset undoes the result.
 */
#include "battle/field/map_controller.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "base/text.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/blood_bar.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/console.h"
#include "engine/navigation.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "table/config.h"

namespace Battle {
namespace {

// Slightly more than the 17.32 between adjacent cells, to leave room for float rounding. Within a
// row the step is 17.32; to the next row it is 8.66 across and 15 down, again about 17.32. The
// next nearest cells are about 30 away.
constexpr float kNeighborDistance = 17.42f;

// Table points are one-based grid coordinates, not positions. Whole numbers of this size convert
// to float exactly, so the result can be used as a key of AllHexagonDic.
Engine::Vector2 ParsePoint(const std::string& entry, const char* field) {
  const std::vector<std::int32_t> xy = ParseTableInts(entry, 2, field);
  return {static_cast<float>(xy[0]), static_cast<float>(xy[1])};
}

// A missing root is a fault of the scene setup rather than of the tables, hence logic_error and
// not BattleDataError. The result is never null.
Engine::Transform* Require(const Engine::Ref<Engine::Transform>& root, const char* what) {
  Engine::Transform* transform = root.Get();
  if (transform == nullptr) throw std::logic_error(std::string("MapController has no ") + what);
  return transform;
}

// Returns its argument unchanged once it is known to have a first cell, so the caller may use
// front(). A route whose PathId is not 1, 2 or 3 gets no points in LoadPath and is reported here,
// when its door is placed.
const RouteInfo& FirstPointRoute(const RouteInfo& route) {
  if (route.Path.empty()) {
    throw BattleDataError(Korvel::Format("route {0} has no cells for its door", route.PathId));
  }
  return route;
}

}  // namespace

// The first living controller keeps the registration; a second one that wakes meanwhile does not
// replace it.
void MapController::Awake() {
  if (!Instance) Instance = Engine::Ref<MapController>(this);
}

std::shared_ptr<BattleController> MapController::_BattleController() const {
  return BattleUpdate::CurrentController();
}

// Looks the row up again by MapId, since the ground completion receives only an asset handle.
// LoadMap must have set MapId before.
const table::MapDefine& MapController::CurrentDefine() const {
  return RequireRow(BattleTables().GetMapById(MapId), "MapDefine", MapId);
}

// Throws both for coordinates outside the grid and for a cell that has been destroyed since. It
// can succeed only after LoadGroundPrefab has filled AllHexagonDic, so callers run from there or
// from later completions.
Hexagon& MapController::CellAt(Engine::Vector2 pos, const char* what) const {
  const Engine::Ref<Hexagon>* cell = AllHexagonDic.Find(pos);
  if (cell == nullptr || !*cell) {
    throw BattleDataError(Korvel::Format("{0} names no cell of map {1}: ({2}, {3})", what, MapId,
                                         static_cast<int>(pos.x), static_cast<int>(pos.y)));
  }
  return **cell;
}

// Both rows are resolved before any member changes, so an unknown chapter or map leaves the
// current state alone. The routes are parsed before the requests because the door completions walk
// PathInfoList.
void MapController::LoadMap(std::int32_t chapterid) {
  const table::Config& tables = BattleTables();
  const std::int32_t mapId =
      RequireRow(tables.GetCheckpointById(chapterid), "CheckpointDefine", chapterid).MapId;
  const table::MapDefine& define = RequireRow(tables.GetMapById(mapId), "MapDefine", mapId);
  MapId = mapId;
  LoadPath(define);
  // The size is set before any request starts: a request for a loaded template may complete
  // within the call that starts it, and the completions read the size.
  MapX = define.SizeX;
  MapY = define.SizeY;
  LoadGround();
  LoadOther(define.SenceName, chapterid);
  const auto& camera = define.CameraInfo;
  // All four entries are checked before the camera is touched, and even when there is no camera,
  // so a short row is reported in either case and never half applied.
  for (std::size_t i = 0; i < 4; ++i) RequireAt(camera, i, "MapDefine.CameraInfo");
  if (Engine::Camera* view = CameraInfo.Get()) {
    view->transform().SetLocalPosition({static_cast<float>(camera[0]),
                                        static_cast<float>(camera[1]),
                                        static_cast<float>(camera[2])});
    view->orthographicSize = static_cast<float>(camera[3]);
  }
}

// Each door yields one route. Its first number serves as both path id and enemy pool id; the
// second is the side that PlaceDoors matches: 1 left, 2 up, 3 right.
void MapController::LoadPath(const table::MapDefine& define) {
  PathInfoList.clear();
  for (const std::string& door : define.Door) {
    const std::vector<std::int32_t> parts = ParseTableInts(door, 2, "MapDefine.Door");
    auto route = std::make_shared<RouteInfo>();
    route->PathId = route->EnemyPoolId = parts[0];
    route->PathDir = parts[1];
    // Ids 1 to 3 select the matching path column. Any other id leaves the route in the list with
    // an empty Path.
    const std::vector<std::string>* points = route->PathId == 1   ? &define.Path1
                                             : route->PathId == 2 ? &define.Path2
                                             : route->PathId == 3 ? &define.Path3
                                                                  : nullptr;
    const char* field = route->PathId == 1   ? "MapDefine.Path1"
                        : route->PathId == 2 ? "MapDefine.Path2"
                                             : "MapDefine.Path3";
    if (points != nullptr) {
      for (const std::string& entry : *points) route->Path.push_back(ParsePoint(entry, field));
    }
    PathInfoList.push_back(std::move(route));
  }
}

void MapController::LoadGround() {
  for (const char* key : {"ground1", "ground2", "ground3"}) GroundType.emplace_back(key);
  // Must be set before the first request: a completion inside the loop already counts it down, and
  // the grid is built when it reaches zero.
  TotalLoadCount = static_cast<std::int32_t>(GroundType.size());
  // Copy: a completion at once may run LoadGroundPrefab, which does not touch GroundType, but
  // the loop must not depend on that.
  const std::vector<std::string> keys = GroundType;
  for (const std::string& key : keys) {
    AddressableManager::LoadAssetAsync(key).Completed().Add(this, &MapController::OnLoadTime);
  }
}

// Handles are stored in order of completion, which does not matter because each cell picks one at
// random. With three templates the count goes 3, 2, 1, 0 and only the last call builds the grid.
void MapController::OnLoadTime(const AddressableManager::TemplateHandle& handle) {
  TotalLoadCount -= 1;
  AssetList.push_back(handle);
  if (TotalLoadCount <= 0) LoadGroundPrefab();
}

// The order of the steps matters. Neighbours are linked while every new cell is still passable,
// since linking skips impassable ones; routes are marked before the brushes, because PointPath and
// the cleared tower flags steer the random choice.
void MapController::LoadGroundPrefab() {
  AllHexagon.clear();
  AllHexagonDic.Clear();
  Engine::Transform* root = Require(MapPoint, "MapPoint");
  for (std::int32_t i = 0; i < MapY; ++i) {
    const bool oddRow = i % 2 == 1;
    for (std::int32_t j = 0; j <= MapX; ++j) {
      // Even rows hold MapX cells and odd rows one more. For MapX 3, row 0 has x 0, 17.32 and
      // 34.64, and row 1 has -8.66, 8.66, 25.98 and 43.30.
      if (!oddRow && j == MapX) continue;
      const auto& handle =
          AssetList[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(AssetList.size())))];
      Engine::Ref<Engine::SceneObject> object = CloneTemplate(RequireTemplate(handle), root);
      object->transform().SetLocalScale(Engine::Vector3::one());
      object->SetName(Korvel::Format("Ground{0}1_{1}1", j, i));
      const Engine::Vector3 position{NUM_SHARP * static_cast<float>(j) - (oddRow ? 8.66f : 0.0f),
                                     0.0f, -SHARP_Y_DISTANCE * static_cast<float>(i)};
      object->transform().SetLocalPosition(position);
      Engine::Ref<Hexagon> cell = object->AddComponent<Hexagon>();
      // The end cells of the longer rows stick out half a cell past their neighbours' rows; they
      // take no tower but stay passable.
      if (oddRow && (j == 0 || j == MapX)) cell->SetTowerFlag = false;
      cell->PosX = j + 1;
      cell->PosY = i + 1;
      cell->Pos = position;
      AllHexagon.push_back(cell);
      AllHexagonDic.Insert({static_cast<float>(cell->PosX), static_cast<float>(cell->PosY)}, cell);
      BattleMapList.push_back(cell);
    }
  }
  GroundLoadFinish();
  const table::MapDefine& define = CurrentDefine();
  const auto point = [](const std::vector<std::int32_t>& list, const char* field) {
    return Engine::Vector2{static_cast<float>(RequireAt(list, 0, field)),
                           static_cast<float>(RequireAt(list, 1, field))};
  };
  StartHex = Engine::Ref<Hexagon>(&CellAt(point(define.StartHex, "MapDefine.StartHex"),
                                          "MapDefine.StartHex"));
  EndHex = Engine::Ref<Hexagon>(&CellAt(point(define.EndHex, "MapDefine.EndHex"),
                                        "MapDefine.EndHex"));
  // RandomSelectHex takes only cells with this flag, so clearing it keeps random brushes off both
  // ends, unless a fixed brush on the same cell sets it again.
  StartHex->SetTowerFlag = false;
  EndHex->SetTowerFlag = false;
  SetPathGround(define);
  // Fixed brushes go first, so the random pass sees the cells they block and its route check takes
  // them into account.
  ResetMap(define, false);
  ResetMap(define, true);
}

// Fills the neighbour slots of each cell from the positions of the finished grid. Slots are filled
// without gaps in the order previous row, own row, next row, left to right, so a slot number is
// not a direction. With MapX 3, the middle cell of the first row gets two from its own row and two
// from the next, and slots 4 and 5 stay empty.
void MapController::GroundLoadFinish() {
  if (!_HexManager) throw std::logic_error("MapController has no HexManager");
  _HexManager->Init();
  // Cells are created row by row with x growing along a row, and cells two rows apart are
  // 30 apart, so only the previous, the same and the next row can hold neighbours, and in
  // each of them only the cells whose x lies within the neighbour distance; list order is
  // kept. Each cell thus looks at a handful of others, whatever the size of the map.
  std::vector<Engine::Vector3> positions;
  positions.reserve(AllHexagon.size());
  // Index of the first cell of each row, plus an end mark added after the loop so that the last
  // row has an end too. For MapX 3 it begins 0, 3, 7, 10. A row without cells gets the same start
  // as the row after it.
  std::vector<std::size_t> rowStart;
  for (std::size_t index = 0; index < AllHexagon.size(); ++index) {
    positions.push_back(AllHexagon[index]->transform().LocalPosition());
    const auto row = static_cast<std::size_t>(AllHexagon[index]->PosY - 1);
    while (rowStart.size() <= row) rowStart.push_back(index);
  }
  rowStart.push_back(AllHexagon.size());
  const std::size_t rows = rowStart.size() - 1;
  for (std::size_t at = 0; at < AllHexagon.size(); ++at) {
    Hexagon& a = *AllHexagon[at];
    const auto row = static_cast<std::size_t>(a.PosY - 1);
    const Engine::Vector3 here = positions[at];
    std::size_t slot = 0;
    for (std::size_t near = row == 0 ? 0 : row - 1; near < std::min(row + 2, rows); ++near) {
      const auto rowBegin = positions.begin() + static_cast<std::ptrdiff_t>(rowStart[near]);
      const auto rowEnd = positions.begin() + static_cast<std::ptrdiff_t>(rowStart[near + 1]);
      // Binary search for the first cell right of the window's left edge. It relies on x growing
      // along the row, as the creation order guarantees.
      auto index = static_cast<std::size_t>(
          std::partition_point(rowBegin, rowEnd,
                               [&](const Engine::Vector3& p) { return p.x <= here.x - kNeighborDistance; }) -
          positions.begin());
      for (; index < rowStart[near + 1] && positions[index].x < here.x + kNeighborDistance &&
             slot < a.Neighbors.size();
           ++index) {
        if (index == at) continue;
        const Engine::Ref<Hexagon>& b = AllHexagon[index];
        if (Engine::Vector3::Distance(here, positions[index]) < kNeighborDistance && b->PassFlag) {
          a.Neighbors[slot++] = b;
        }
      }
    }
  }
  Engine::Console::Log("地图加载完成");
}

// Route cells are hidden, kept passable and closed to towers at once; the markers follow when
// their template loads. Without routes the request still runs, but its completion places nothing.
void MapController::SetPathGround(const table::MapDefine&) {
  if (PathInfoList.empty()) {
    PointPath = false;
  } else {
    PointPath = true;
    for (const auto& route : PathInfoList) {
      for (const Engine::Vector2& point : route->Path) {
        Hexagon& cell = CellAt(point, "a route point");
        cell.ShowRender(false);
        cell.PassFlag = true;
        cell.SetTowerFlag = false;
      }
    }
  }
  AddressableManager::LoadAssetAsync("groundpath").Completed().Add(
      this, [](MapController& self, const AddressableManager::TemplateHandle& handle) {
        const Engine::ObjectTemplate& marker = RequireTemplate(handle);
        for (const auto& route : self.PathInfoList) {
          for (const Engine::Vector2& point : route->Path) {
            Hexagon& cell = self.CellAt(point, "a route point");
            // A cell shared by two routes, or one that already holds a brush obstacle, keeps the
            // object it has.
            if (cell.Obj_NavObs) continue;
            Engine::Ref<Engine::SceneObject> object = CloneTemplate(marker, &cell.transform());
            object->transform().SetLocalPosition(Engine::Vector3::zero());
            cell.Obj_NavObs = object;
          }
        }
      });
}

// One pass over the brush entries, handling only those whose Random flag equals isRandom. A random
// brush ignores the coordinates in its entry and draws a cell; if none is suitable, it is logged
// and the remaining entries go on.
void MapController::ResetMap(const table::MapDefine& define, bool isRandom) {
  const table::Config& tables = BattleTables();
  for (const std::string& entry : define.SpecialHex) {
    const std::vector<std::int32_t> parts = ParseTableInts(entry, 3, "MapDefine.SpecialHex");
    Engine::Vector2 pos{static_cast<float>(parts[0]), static_cast<float>(parts[1])};
    const std::int32_t brushId = parts[2];
    const table::BrushDefine& brush = RequireRow(tables.GetBrushByid(brushId), "BrushDefine", brushId);
    if (brush.Random != isRandom) continue;
    if (brush.Random) {
      const std::optional<Engine::Vector2> chosen = RandomSelectHex();
      if (!chosen) {
        Engine::Console::Error(Korvel::Format(
            "map {0}: random brush {1} left out, no free cell keeps the crystal reachable", MapId,
            brushId));
        continue;
      }
      pos = *chosen;
    }
    if (brush.BrushType != 3 && brush.BrushType != 4) continue;
    // Resolved first, so an entry naming no cell starts no request that would fail later.
    Hexagon& cell = CellAt(pos, "MapDefine.SpecialHex");
    if (brush.BrushType == 4) {
      LoadNeutralTower(brushId, pos);
    } else {
      cell.ShowRender(false);
    }
    // For a random brush this replaces the false that RandomSelectHex left behind, so the brush
    // row alone decides whether the cell stays walkable.
    cell.PassFlag = brush.CanWalk;
    cell.SetTowerFlag = brush.CanPut;
    AddressableManager::LoadAssetAsync("space1").Completed().Add(
        &cell, [](Hexagon& host, const AddressableManager::TemplateHandle& handle) {
          Engine::Ref<Engine::SceneObject> object =
              CloneTemplate(RequireTemplate(handle), &host.transform());
          if (Engine::Transform* base = object->transform().Find("base")) {
            if (auto obstacle = base->sceneObject().GetComponent<Engine::NavMeshObstacle>()) {
              obstacle->size = {19, 3, 16};
            }
          }
          object->transform().SetLocalPosition(Engine::Vector3::zero());
          host.Obj_NavObs = object;
        });
  }
}

// Returns grid coordinates in the form CellAt expects. A candidate that fails may be drawn again;
// only distinct failures count towards the end of the search.
std::optional<Engine::Vector2> MapController::RandomSelectHex() {
  std::vector<Hexagon*> candidates;
  for (const Engine::Ref<Hexagon>& cell : AllHexagon) {
    if (cell->PassFlag && cell->SetTowerFlag) candidates.push_back(cell.Get());
  }
  // Every draw is among all candidates, as a retry of the whole step would be; the search
  // ends once each candidate has failed at least once.
  std::unordered_set<Hexagon*> tried;
  while (!candidates.empty() && tried.size() < candidates.size()) {
    Hexagon* cell =
        candidates[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(candidates.size())))];
    // The cell is closed before the check, so the route search runs as if it were already blocked.
    // A failed candidate is reopened below; a successful one stays closed, so the next draw cannot
    // pick it before the brush is applied.
    cell->PassFlag = false;
    if (CheckTowerCanSet() && cell->SetTowerFlag) {
      return Engine::Vector2{static_cast<float>(cell->PosX), static_cast<float>(cell->PosY)};
    }
    cell->PassFlag = true;
    tried.insert(cell);
  }
  return std::nullopt;
}

// A missing registry, start or end counts as unreachable. The answer reflects the current PassFlag
// values, so a cell to be tested must be closed before the call.
bool MapController::CheckTowerCanSet() {
  if (PointPath) return true;
  if (!_HexManager || !StartHex || !EndHex) return false;
  return _HexManager->IsRouteCanPass(StartHex.Get(), EndHex.Get());
}

// The completion may run on a later frame, so the values it needs are copied into it, and the cell
// is looked up again by its coordinates.
void MapController::LoadNeutralTower(std::int32_t brushId, Engine::Vector2 pos) {
  const table::BrushDefine& define =
      RequireRow(BattleTables().GetBrushByid(brushId), "BrushDefine", brushId);
  const std::string model = define.Model;
  const float blood = static_cast<float>(define.CaskBlood);
  AddressableManager::LoadAssetAsync(model).Completed().Add(
      this, [model, blood, brushId, pos](MapController& self,
                                         const AddressableManager::TemplateHandle& handle) {
        Engine::Ref<Engine::SceneObject> object =
            CloneTemplate(RequireTemplate(handle), Require(self.TowerPoint, "TowerPoint"));
        object->SetName(Korvel::Format("{0}{1}_{2}", model, static_cast<int>(pos.x),
                                       static_cast<int>(pos.y)));
        // This position is local to MapPoint but is applied under TowerPoint, so the tower stands
        // on its cell only while both roots have the same placement.
        object->transform().SetLocalPosition(
            self.CellAt(pos, "a neutral tower").transform().LocalPosition());
        auto enemy = std::make_shared<EnemyAI>();
        enemy->InitNeutralEnemy(object, blood, pos);
        enemy->CommonTarget = false;
        enemy->IsNeutralTower = true;
        enemy->MonsterId = brushId;
        enemy->Pos = pos;
        enemy->LogicPosition = object->transform().LocalPosition();
        if (self.EnemyTowerDic.ContainsKey(pos)) {
          Engine::Console::Error(Korvel::Format("配置有错地图ID：{0}刷子ID：{1}", self.MapId, brushId));
          return;
        }
        self.EnemyTowerDic.Insert(pos, enemy);
        BattleData::List_Enemy.push_back(enemy);
      });
}

// All three door templates are requested whether or not a route uses that side; PlaceDoors picks
// out the routes that match.
void MapController::LoadOther(const std::string& senseName, std::int32_t) {
  AddressableManager::LoadAssetAsync(senseName).Completed().Add(this, &MapController::OnLoadWater);
  const std::pair<const char*, std::int32_t> doors[] = {{"doorleft", 1}, {"doorup", 2}, {"doorright", 3}};
  for (const auto& [key, pathDir] : doors) {
    // A plain copy, because lambdas could not capture structured bindings before C++20.
    const std::int32_t dir = pathDir;
    AddressableManager::LoadAssetAsync(key).Completed().Add(
        this, [dir](MapController& self, const AddressableManager::TemplateHandle& handle) {
          self.PlaceDoors(handle, dir);
        });
  }
}

// The scenery's child "bs" becomes the crystal; without that child Obj_Crystal is emptied and
// Obj_Down stays where it is. Obj_Right is moved to MapX cell widths, for example 173.2 for MapX
// 10.
void MapController::OnLoadWater(const AddressableManager::TemplateHandle& handle) {
  Engine::Ref<Engine::SceneObject> scenery =
      CloneTemplate(RequireTemplate(handle), Require(MapPoint, "MapPoint"));
  scenery->transform().SetLocalPosition(Engine::Vector3::zero());
  OtherMapList.push_back(scenery);
  Engine::Transform* crystal = scenery->transform().Find("bs");
  Obj_Crystal = crystal ? Engine::Ref<Engine::SceneObject>(&crystal->sceneObject())
                        : Engine::Ref<Engine::SceneObject>();
  if (Obj_Down && crystal) Obj_Down->transform().SetPosition(crystal->Position());
  if (Obj_Right) {
    Obj_Right->transform().SetLocalPosition({NUM_SHARP * static_cast<float>(MapX), 0, 0});
  }
}

// Places one door for each route on this side, next to the route's first cell. Grid coordinates
// start at 1, hence the subtractions: a left door for row 3 sits at z -30, an upper door for
// column 4 at x 48.96, and a right door with MapX 10 at x 155.88.
void MapController::PlaceDoors(const AddressableManager::TemplateHandle& handle,
                               std::int32_t pathDir) {
  const Engine::ObjectTemplate& door = RequireTemplate(handle);
  Engine::Transform* root = Require(MapPoint, "MapPoint");
  for (const auto& route : PathInfoList) {
    if (route->PathDir != pathDir) continue;
    const Engine::Vector2 first = FirstPointRoute(*route).Path.front();
    Engine::Vector3 position;
    if (pathDir == 1) {
      position = {0, 0, -SHARP_Y_DISTANCE * (first.y - 1)};
    } else if (pathDir == 2) {
      position = {NUM_SHARP * (first.x - 1) - 3, 0, 0};
    } else {
      position = {NUM_SHARP * static_cast<float>(MapX - 1), 0, -SHARP_Y_DISTANCE * (first.y - 1)};
    }
    Engine::Ref<Engine::SceneObject> object = CloneTemplate(door, root);
    object->transform().SetLocalPosition(position);
    OtherMapList.push_back(object);
  }
}

// Objects are released first, while the lists still lead to them, and only then are the lists
// emptied. The BattleData lists are shared with the rest of the battle, so units and bullets end
// here too. PathInfoList is left as it is; the next LoadPath clears it.
void MapController::ReleaseBattleMapAsset() {
  for (const auto& [pos, enemy] : EnemyTowerDic) {
    if (enemy) ReleaseObject(enemy->UnitObj);
  }
  for (const auto& object : OtherMapList) ReleaseObject(object);
  for (const auto& cell : BattleMapList) {
    // A cell destroyed earlier leaves an empty reference, which has no scene object to ask for.
    if (Hexagon* hex = cell.Get()) ReleaseObject(Engine::Ref<Engine::SceneObject>(&hex->sceneObject()));
  }
  for (const auto& object : TowerList) ReleaseObject(object);
  for (const auto& enemy : BattleData::List_Enemy) {
    if (!enemy) continue;
    // The blood bar has a scene object of its own, so it is released separately from the unit.
    if (enemy->BloodBar) ReleaseObject(Engine::Ref<Engine::SceneObject>(&enemy->BloodBar->sceneObject()));
    ReleaseObject(enemy->UnitObj);
  }
  for (const auto& bullet : BattleData::List_Bullet) {
    if (bullet && bullet->UnitObj) ReleaseObject(bullet->UnitObj);
  }
  TowerList.clear();
  OtherMapList.clear();
  BattleMapList.clear();
  BattleData::List_Enemy.clear();
  BattleData::List_Bullet.clear();
  BattleData::List_Tower.clear();
  if (_HexManager) _HexManager->Clear();
  AllHexagon.clear();
  TowerDic.Clear();
  GroundType.clear();
  AllHexagonDic.Clear();
  EnemyTowerDic.Clear();
  Engine::Console::Log("战斗场景数据清理");
}

}  // namespace Battle
