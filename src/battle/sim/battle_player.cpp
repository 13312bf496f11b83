/*
 * Plays one side of a battle by turning plan actions into calls on the controller and the map.
 * Apply checks an action against the tables and the purse, then carries it out; tower drops go
 * through Place. Auto reads the current battle state, chooses a purchase or an upgrade and sends
 * it through AutoApply to the same Apply, so planned and automatic play obey the same checks. What
 * was paid is gathered in spent_, from which Purse is worked out afresh on each call, so spent_
 * may change only along with a placement, a card or a removal.
 */
#include "battle/sim/battle_player.h"

#include <algorithm>
#include <cmath>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/hexagon.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/camera.h"
#include "table/config.h"

namespace Battle {
namespace {

constexpr std::int32_t kAutoEvery = 15;
constexpr float kNeighbourDistance = 19.0f;

// With costs of 100 and 150, level 2 costs 150 and level 3 costs nothing. The stored cost is the
// full price of that level, not the step from the level below.
std::int32_t Price(const table::TowerDefine& define, std::int32_t level) {
  if (level < 1 || static_cast<std::size_t>(level) > define.Cost.size()) return 0;
  return define.Cost[static_cast<std::size_t>(level - 1)];
}

// The Crit list bounds the level as well: a LevelMax of 3 with five entries gives 3, with two
// entries 2, and a LevelMax of 0 leaves the list length alone to decide.
std::int32_t TopLevel(const table::TowerDefine& define) {
  const auto levels = static_cast<std::int32_t>(define.Crit.size());
  return define.LevelMax > 0 ? std::min(define.LevelMax, levels) : levels;
}

Engine::Vector3 WorldOf(const Hexagon& cell) { return cell.sceneObject().transform().Position(); }

}  // namespace

BattlePlayer::BattlePlayer(BattleController& battle, MapController& map, BattleUpdate& driver, std::int32_t gold)
    : battle_(battle), map_(map), driver_(driver), gold_(gold) {}

// Only whole gold from kills counts: a start of 100, 12.7 from kills and 60 spent leave 52. The
// fraction is not lost, as the running total is floored anew each time.
float BattlePlayer::Purse() const {
  return static_cast<float>(gold_) + std::floor(battle_.KillGoldTotal) - static_cast<float>(spent_);
}

std::int32_t BattlePlayer::RefundOf(const TowerAI& tower) const {
  const table::TowerDefine* define = BattleTables().GetTowerById(tower.TowerId);
  return define ? Price(*define, tower.TowerLv) : 0;
}

Engine::Vector3 BattlePlayer::ScreenPoint(Engine::Vector3 world) const {
  Engine::Ref<Engine::Camera> camera = Engine::Camera::main();
  if (!camera) camera = map_.CameraInfo;
  return camera ? camera->WorldToScreenPoint(world) : Engine::Vector3{-1, -1, 0};
}

Hexagon* BattlePlayer::CellAt(Engine::Vector2 cell) const {
  const Engine::Ref<Hexagon>* found = map_.AllHexagonDic.Find(cell);
  return found ? found->Get() : nullptr;
}

std::string BattlePlayer::Refuse(std::int32_t towerId, const std::string& reason) {
  battle_.Journal.TowerRefused.Invoke(towerId, reason);
  return reason;
}

std::string BattlePlayer::Apply(const BattlePlanAction& action) {
  const table::Config& tables = BattleTables();
  if (action.kind == "place" || action.kind == "card") {
    const table::TowerDefine* define = tables.GetTowerById(action.tower);
    if (define == nullptr) return Refuse(action.tower, "no such tower");
    if (action.kind == "card" && define->CanSet == 1) return Refuse(action.tower, "not an item card");
    if (action.kind == "place" && define->CanSet != 1) return Refuse(action.tower, "an item card");
    const std::int32_t level = action.kind == "card" ? 1 : action.level;
    if (action.kind == "place" && level > TopLevel(*define)) return Refuse(action.tower, "no such level");
    const std::int32_t price = Price(*define, level);
    if (Purse() < static_cast<float>(price)) return Refuse(action.tower, "not enough gold");
    if (action.kind == "card") {
      battle_.SetTower(action.id.value_or(nextId_++), action.tower, 1, Engine::Vector3::zero());
      spent_ += price;
      return {};
    }
    return Place(action, price);
  }
  if (action.kind == "remove") {
    Hexagon* cell = action.cell ? CellAt(*action.cell) : nullptr;
    if (cell == nullptr) return "no such cell";
    const std::shared_ptr<TowerAI>* standing = map_.TowerDic.Find(WorldOf(*cell));
    if (standing == nullptr || !*standing) return "no tower there";
    // Worked out before the removal, because the tower's entry in TowerDic may be gone afterwards.
    const std::int32_t refund = RefundOf(**standing);
    battle_.CurrentDeletHexagon = cell;
    map_.RemoveTower();
    // RemoveTower's success is read from the map: gold comes back only if the position no longer
    // holds an entry.
    if (!map_.TowerDic.ContainsKey(WorldOf(*cell))) spent_ -= refund;
    return {};
  }
  if (action.kind == "target") {
    Engine::Ref<Engine::SceneObject> object;
    std::shared_ptr<EnemyAI> unit;
    if (action.cell) {
      if (const std::shared_ptr<EnemyAI>* found = map_.EnemyTowerDic.Find(*action.cell); found && *found) unit = *found;
    } else {
      // Without a cell the action must carry an enemy serial, as it is dereferenced unchecked
      // here; ParseBattlePlan ensures that a target has exactly one of the two.
      for (const auto& enemy : BattleData::List_Enemy) {
        if (enemy && enemy->EnemyNum == *action.enemy && !enemy->IsNeutralTower) unit = enemy;
      }
    }
    if (!unit || !unit->UnitObj || unit->HasLeftPlay()) return "no such unit";
    const bool before = unit->CommonTarget;
    // The tap lands where the unit is drawn: its collider stands there.
    battle_.TapAt(true, ScreenPoint(unit->UnitObj->transform().Position()), false, driver_.Mask, false);
    // The tap's effect is judged by the unit's flag: if CommonTarget is the same as before, the
    // tap did not reach this unit.
    return unit->CommonTarget != before ? std::string() : "missed";
  }
  if (action.kind == "giveUp") {
    battle_.PlayGiveUp();
    return {};
  }
  return "unknown action";
}

// Repeats the steps of a drag: show the tower, enter the drag status, move to the cell's screen
// point, drop. The preview and the status are reset whether or not the drop was accepted, so a
// refusal leaves no drag behind. Gold and the next free id are used up only on success.
std::string BattlePlayer::Place(const BattlePlanAction& action, std::int32_t price) {
  Hexagon* cell = action.cell ? CellAt(*action.cell) : nullptr;
  if (cell == nullptr) return Refuse(action.tower, "no such cell");
  const Engine::Vector3 point = ScreenPoint(WorldOf(*cell));
  const std::int32_t id = action.id.value_or(nextId_);
  map_.ShowTower(action.tower);
  battle_.ChangeStatus(ButtonStatus::drag);
  battle_.DragTower(point);
  // SetTower tells the journal itself why it refused.
  const bool accepted = battle_.SetTower(id, action.tower, action.level, point);
  map_.DestoryShowTower();
  battle_.ChangeStatus(ButtonStatus::none);
  if (!accepted) return "refused";
  if (!action.id) nextId_ += 1;
  spent_ += price;
  return {};
}

// A cell that lies on two routes, or twice on one, is listed each time, so it weighs more when
// Auto counts how much of the route a tower would cover.
std::vector<Engine::Vector3> BattlePlayer::RouteCells() const {
  std::vector<Engine::Vector3> cells;
  for (const auto& route : map_.PathInfoList) {
    for (const Engine::Vector2& point : route->Path) {
      if (Hexagon* cell = CellAt(point)) cells.push_back(WorldOf(*cell));
    }
  }
  if (cells.empty() && map_._HexManager && map_.StartHex && map_.EndHex) {
    for (const auto& cell : map_._HexManager->SearchRoute(map_.StartHex.Get(), map_.EndHex.Get())) {
      if (cell) cells.push_back(WorldOf(*cell));
    }
  }
  return cells;
}

bool BattlePlayer::Free(const Hexagon& cell) const {
  return cell.PassFlag && cell.SetTowerFlag && !map_.TowerCellTaken(WorldOf(cell));
}

void BattlePlayer::AutoApply(BattlePlanAction action) {
  // Only accepted actions enter the record, so it holds what really happened and not the attempts.
  if (Apply(action).empty()) played_.actions.push_back(std::move(action));
}

void BattlePlayer::Auto(std::int32_t frame) {
  // Decisions fall on frames 1, 16, 31 and so on.
  if ((frame - 1) % kAutoEvery != 0) return;
  const table::Config& tables = BattleTables();
  std::vector<const table::TowerDefine*> attackers;
  const table::TowerDefine* buffer = nullptr;
  for (const auto& define : tables.Tower) {
    // An attacking kind without Crit entries has a top level of 0, so Apply would refuse even
    // level 1; it is left out of the rotation here.
    if (define.CanSet != 1 || (define.Type == 1 && define.Crit.empty())) continue;
    if (define.Type == 1) attackers.push_back(&define);
    if (define.Type == 2 && buffer == nullptr) buffer = &define;
  }
  if (attackers.empty()) return;
  const auto byPosition = [](const Hexagon* a, const Hexagon* b) {
    return a->PosY != b->PosY ? a->PosY < b->PosY : a->PosX < b->PosX;
  };
  std::vector<Hexagon*> free;
  for (const auto& cell : map_.AllHexagon) {
    if (cell && Free(*cell)) free.push_back(cell.Get());
  }
  // Both searches below replace the best cell only on a strictly higher count, so this order is
  // what settles ties and keeps the choice repeatable.
  std::sort(free.begin(), free.end(), byPosition);
  const auto cellOf = [](const Hexagon& cell) {
    return Engine::Vector2{static_cast<float>(cell.PosX), static_cast<float>(cell.PosY)};
  };

  // A buff tower every fourth purchase, next to the most attacking towers.
  if (buffer != nullptr && purchases_ % 4 == 3 && Purse() >= static_cast<float>(Price(*buffer, 1))) {
    Hexagon* best = nullptr;
    // Starting at 1 with a strict comparison means that a cell needs two attacking neighbours to
    // be chosen.
    int bestCount = 1;
    for (Hexagon* cell : free) {
      int count = 0;
      for (const auto& [pos, tower] : map_.TowerDic) {
        if (tower && tower->TowerType == 1 && Engine::Vector3::Distance(pos, WorldOf(*cell)) < kNeighbourDistance) count++;
      }
      if (count > bestCount) {
        best = cell;
        bestCount = count;
      }
    }
    if (best != nullptr) {
      BattlePlanAction place{frame, "place", buffer->Id, 1, std::nullopt, cellOf(*best), std::nullopt};
      purchases_ += 1;
      AutoApply(place);
      return;
    }
  }

  const table::TowerDefine& kind = *attackers[nextKind_ % attackers.size()];
  if (Purse() >= static_cast<float>(Price(kind, 1))) {
    const std::vector<Engine::Vector3> route = RouteCells();
    Hexagon* best = nullptr;
    // Starting at 0 rules out cells from which no route cell is in range.
    int bestCount = 0;
    for (Hexagon* cell : free) {
      int count = 0;
      for (const Engine::Vector3& point : route) count += Engine::Vector3::Distance(point, WorldOf(*cell)) <= kind.Range;
      if (count > bestCount) {
        best = cell;
        bestCount = count;
      }
    }
    if (best != nullptr) {
      BattlePlanAction place{frame, "place", kind.Id, 1, std::nullopt, cellOf(*best), std::nullopt};
      // Both counters advance before the outcome is known, so a refused kind does not block the
      // rotation.
      nextKind_ += 1;
      purchases_ += 1;
      const std::size_t before = played_.actions.size();
      AutoApply(place);
      // The record grows only when the placement was accepted. After a refusal the same decision
      // goes on to try an upgrade.
      if (played_.actions.size() > before) return;
    }
  }
  // Cannot buy: upgrade the oldest tower it can.
  for (const auto& tower : BattleData::List_Tower) {
    if (!tower) continue;
    const table::TowerDefine* define = tables.GetTowerById(tower->TowerId);
    if (define == nullptr || tower->TowerLv >= TopLevel(*define)) continue;
    // With costs of 100 and 150, going from level 1 to level 2 needs 50 in the purse: the removal
    // returns 100 and the placement takes 150.
    const std::int32_t difference = Price(*define, tower->TowerLv + 1) - Price(*define, tower->TowerLv);
    if (Purse() < static_cast<float>(difference)) continue;
    // Copied before anything is applied, because `tower` refers into List_Tower and the removal
    // may change that list. For the same reason the loop ends with a return after one upgrade.
    const Engine::Vector2 cell = tower->PosXY;
    const std::int32_t id = tower->Id;
    const std::int32_t towerId = tower->TowerId;
    const std::int32_t level = tower->TowerLv + 1;
    // The removal refunds the tower's price, so the upgrade pays the difference.
    AutoApply(BattlePlanAction{frame, "remove", 0, 1, std::nullopt, cell, std::nullopt});
    // Shares the removal's frame and is recorded after it, an order that the stable sort keeps
    // when the record is parsed as a plan.
    AutoApply(BattlePlanAction{frame, "place", towerId, level, id, cell, std::nullopt});
    return;
  }
}

}  // namespace Battle
