// BattlePlayer: a player's hands on a running battle. It applies plan actions through the
// operations the game's scripts call (ShowTower, DragTower and SetTower at the cell's screen
// point through the battle camera, RemoveTower, the tap check at the enemy's screen point,
// PlayGiveUp), keeps the player's purse (a starting purse plus KillGoldTotal, less what towers
// cost), and can play by itself (Auto) for balance runs.
//
// Prices: a tower of level L costs Cost[L - 1] of its TowerDefine (0 when the list is short);
// removing a tower refunds its price, so an upgrade (remove, then place one level up) pays the
// difference.
//
// The automatic player, run before every 15th logic frame from the first:
//   1. It buys the next attacking tower kind in turn (the buildable kinds of TowerDefine.Type 1
//      in table order, round robin) when the purse holds its level-1 price, on the free
//      buildable cell whose range covers the most route cells (ties: lower PosY, then lower
//      PosX); a cell covering none is never chosen. Every fourth purchase is a buff tower (the
//      first buildable kind of Type 2) instead, on the free cell next to the most attacking
//      towers (at least two), when there is one.
//   2. When it cannot buy, it upgrades the oldest tower below its top level whose upgrade it
//      can pay (remove, then place one level up on the same cell with the same id).
//   3. It marks no targets.
// Everything it reads is battle state, so it is as deterministic as the battle.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "battle/sim/battle_plan.h"
#include "engine/vector.h"

namespace Battle {

class BattleController;
class BattleUpdate;
class Hexagon;
class MapController;
class TowerAI;

class BattlePlayer {
 public:
  BattlePlayer(BattleController& battle, MapController& map, BattleUpdate& driver, std::int32_t gold);

  // Applies `action`; empty when it was accepted, else why it was refused. Refused tower drops
  // are also told to the battle's journal (TowerRefused).
  std::string Apply(const BattlePlanAction& action);
  // One decision of the automatic player, before logic frame `frame`.
  void Auto(std::int32_t frame);

  // Gold the player may spend now.
  float Purse() const;
  std::int32_t StartingGold() const { return gold_; }
  std::int32_t Spent() const { return spent_; }
  // The actions the player made by itself, as a plan (the automatic player's record).
  const BattlePlan& Played() const { return played_; }

 private:
  std::string Place(const BattlePlanAction& action, std::int32_t price);
  std::string Refuse(std::int32_t towerId, const std::string& reason);
  std::int32_t RefundOf(const TowerAI& tower) const;
  Engine::Vector3 ScreenPoint(Engine::Vector3 world) const;
  Hexagon* CellAt(Engine::Vector2 cell) const;
  // World positions of the cells enemies walk (the routes, or the current way on maps
  // without routes).
  std::vector<Engine::Vector3> RouteCells() const;
  bool Free(const Hexagon& cell) const;
  void AutoApply(BattlePlanAction action);

  BattleController& battle_;
  MapController& map_;
  BattleUpdate& driver_;
  std::int32_t gold_;
  std::int32_t spent_ = 0;
  std::int32_t nextId_ = 1;
  std::int32_t purchases_ = 0;
  std::size_t nextKind_ = 0;
  BattlePlan played_;
};

}  // namespace Battle
