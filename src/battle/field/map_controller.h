// The battle field of the battle scene: for a chapter it reads the map row, builds the enemy
// routes, lays out the hex cells from three ground templates, marks the route cells, places
// terrain brushes (blocked cells and neutral towers) and the scenery with the crystal and
// the doors, and places the camera; at the end of a battle it releases all of it and empties
// the battle's registries. Loading is asynchronous: the routes exist when LoadMap returns,
// the rest as the asset requests complete on later frames. It also shows the battle's
// rewards (map_controller_rewards.cpp): coins and item icons that fly to the crystal, and the
// destruction of neutral towers. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/addressable_manager.h"
#include "base/ordered_map.h"
#include "battle/field/hex_manager.h"
#include "battle/field/hexagon.h"
#include "battle/field/route_info.h"
#include "battle/field/vector_key.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/vector.h"
#include "table/records/map_define.h"

namespace Battle {

class BattleController;
class EnemyAI;
class TowerAI;

class MapController : public Engine::Component {
 public:
  // The registered controller; a destroyed one counts as absent.
  static Engine::Ref<MapController> Instance;
  static constexpr float NUM_SHARP = 17.32f;
  static constexpr float SHARP_Y_DISTANCE = 15.0f;

  std::vector<Engine::Ref<Hexagon>> BattleMapList;
  std::vector<Engine::Ref<Engine::SceneObject>> OtherMapList;
  std::vector<Engine::Ref<Engine::SceneObject>> TowerList;
  Korvel::OrderedMap<Engine::Vector3, std::shared_ptr<TowerAI>, VectorKeyHash> TowerDic;
  Korvel::OrderedMap<Engine::Vector2, std::shared_ptr<EnemyAI>, VectorKeyHash> EnemyTowerDic;
  std::vector<std::string> GroundType;
  std::vector<AddressableManager::TemplateHandle> AssetList;
  std::vector<Engine::Ref<Hexagon>> AllHexagon;
  Korvel::OrderedMap<Engine::Vector2, Engine::Ref<Hexagon>, VectorKeyHash> AllHexagonDic;
  Engine::Ref<HexManager> _HexManager;
  std::vector<std::shared_ptr<RouteInfo>> PathInfoList;
  std::int32_t MapX = 0;
  std::int32_t MapY = 0;
  std::int32_t TotalLoadCount = 0;
  Engine::Ref<Engine::Transform> MapPoint;
  Engine::Ref<Engine::Transform> TowerPoint;
  Engine::Ref<Engine::Transform> EnemyPoint;
  Engine::Ref<Engine::Transform> BulletPoint;
  Engine::Ref<Hexagon> StartHex;
  Engine::Ref<Hexagon> EndHex;
  std::int32_t MapId = 0;
  Engine::Ref<Engine::SceneObject> Obj_Show;
  Engine::Ref<Engine::SceneObject> Obj_Range;
  Engine::Ref<Engine::SceneObject> Obj_Crystal;
  Engine::Ref<Engine::Camera> CameraInfo;
  Engine::Ref<Engine::SceneObject> Obj_Up;
  Engine::Ref<Engine::SceneObject> Obj_Down;
  Engine::Ref<Engine::SceneObject> Obj_Left;
  Engine::Ref<Engine::SceneObject> Obj_Right;
  Engine::Ref<Engine::SceneObject> Obj_Tri_Up;
  Engine::Ref<Engine::SceneObject> Obj_Tri_Down;
  Engine::Ref<Engine::SceneObject> Obj_Tri_Left;
  Engine::Ref<Engine::SceneObject> Obj_Tri_Right;
  // The map has fixed enemy routes; placement then skips the route check.
  bool PointPath = false;
  // Cells (by world position) whose tower was dropped and whose model is still loading, with
  // the tower id; a second drop there is refused.
  Korvel::OrderedMap<Engine::Vector3, std::int32_t, VectorKeyHash> LoadingTowerDic;

  // Loads the chapter's map. A missing row or an entry that does not parse throws
  // BattleDataError (requests already started go on).
  void LoadMap(std::int32_t chapterid);
  void LoadPath(const table::MapDefine& define);
  void LoadGround();
  void OnLoadTime(const AddressableManager::TemplateHandle& handle);
  void LoadGroundPrefab();
  void GroundLoadFinish();
  void SetPathGround(const table::MapDefine& define);
  void ResetMap(const table::MapDefine& define, bool isRandom);
  // A random cell that was passable and buildable and whose blocking keeps the crystal
  // reachable; the cell is left impassable. Empty once every candidate has been tried (or
  // when there is none).
  std::optional<Engine::Vector2> RandomSelectHex();
  void LoadNeutralTower(std::int32_t brushId, Engine::Vector2 pos);
  void LoadOther(const std::string& senseName, std::int32_t chapterId);
  void OnLoadWater(const AddressableManager::TemplateHandle& handle);
  // Releases everything the loads created and empties the battle's registries.
  void ReleaseBattleMapAsset();
  // True on maps with routes; otherwise whether StartHex still reaches EndHex.
  bool CheckTowerCanSet();

  // Tower placement (map_controller_towers.cpp). A tower id without a row throws
  // BattleDataError before a request starts.
  //
  // Requests the hidden preview of the tower (on the "Default" layer, out of the pick rays)
  // and its range marker; a preview shown before is released.
  void ShowTower(std::int32_t towerid);
  // Requests the tower's model; once it has loaded, the tower is made on `hexagon`, set up,
  // registered (TowerDic, List_Tower) and the bridges are refreshed. The cell counts as
  // occupied from this call on (LoadingTowerDic); a model that fails to load frees it again.
  void LoadTower(Hexagon& hexagon, std::int32_t towerid, std::int32_t level, std::int32_t id);
  void HideShowTower();
  void DestoryShowTower();
  // Removes the tower on CurrentDeletHexagon (nothing without one): takes its buffs off its
  // neighbours, raises DestoryTower, ends its beams and timed actions, releases its objects
  // and frees the cell.
  void RemoveTower();
  // CheckLink on every buff tower of TowerDic.
  void ChekBuffTowerLink();
  // Whether a tower stands, or is loading, on the cell at world position `pos`.
  bool TowerCellTaken(Engine::Vector3 pos) const;

  // The controller of the registered BattleUpdate, or null.
  std::shared_ptr<BattleController> _BattleController() const;

  // The cell at (PosX, PosY); a BattleDataError naming `what` when there is none.
  Hexagon& CellAt(Engine::Vector2 pos, const char* what) const;

  // Rewards (map_controller_rewards.cpp). Flights and waits run on this component in scaled
  // time, and go on while the battle is paused.
  //
  // Shows a drop of item `itemId` at `pos`: one crystal coin (ItemDefine.Type 1), 4 x count
  // gold coins (2), a flying icon (5, 6), nothing for other types. An item without a row
  // throws BattleDataError; a missing template, atlas or sprite shows nothing.
  void DropRes(Engine::Vector3 pos, std::int32_t itemId, std::int32_t count);
  // A coin's jump off `pos` and flight to the crystal; the coin removes itself at the end.
  Engine::Routine Moving(Engine::Ref<Engine::SceneObject> obj, Engine::Vector3 pos);
  // An icon's flight through the UI from `pos` to the crystal.
  Engine::Routine MovingUI(Engine::Ref<Engine::SceneObject> obj, Engine::Vector3 pos);
  // -1 or +1, -1 with chance 5/9 (cosmetic draws).
  std::int32_t GetNum();
  // Frees the neutral tower's cell and plays its destruction; the tower leaves the enemy list
  // and EnemyTowerDic once its effect has loaded (or failed to).
  void DestoryNeutralTower(Engine::Vector2 pos);
  // Waits 3 s, then KillByCrystal(monsterId).
  Engine::Routine WaitAddCrystalKillRes(std::int32_t monsterId);
  // Starts TowerKillRes(monsterId).
  void WaitAddTowerKillRes(std::int32_t monsterId);
  // Waits 3.25 s, then KillByTower(monsterId).
  Engine::Routine TowerKillRes(std::int32_t monsterId);

 protected:
  void Awake() override;

 private:
  const table::MapDefine& CurrentDefine() const;
  void PlaceDoors(const AddressableManager::TemplateHandle& handle, std::int32_t pathDir);
};

}  // namespace Battle
