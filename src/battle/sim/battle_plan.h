// BattlePlan: a player's inputs to one battle, as data. Its JSON form is
//   {"chapter": 101, "expect": "won", "gold": 100, "actions": [{"frame": 30, "do": "place", ...}, ...]}
// where each action names the logic frame before which it is applied and what it does:
// "place" (tower, level, cell [x, y], optional id), "remove" (cell), "target" (cell of a
// neutral object, or enemy by its spawn serial), "card" (tower id of an item card) or
// "giveUp". "chapter", "expect" and "gold" (the starting purse) are optional and tell what the
// plan was made for. The game
// server replays a client's battle from (chapter, seed, plan), so the parse is a library call.
// Thread-safe (pure functions).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/vector.h"

namespace Battle {

struct BattlePlanAction {
  // The logic frame before which the action is applied (1 is the first).
  std::int32_t frame = 1;
  // "place", "remove", "target", "card" or "giveUp".
  std::string kind;
  // TowerDefine id ("place", "card").
  std::int32_t tower = 0;
  std::int32_t level = 1;
  // The tower's instance id; the runner numbers towers without one.
  std::optional<std::int32_t> id;
  // Hex cell (PosX, PosY) ("place", "remove", "target" of a neutral object).
  std::optional<Engine::Vector2> cell;
  // Spawn serial of the enemy to mark ("target").
  std::optional<std::int32_t> enemy;
};

struct BattlePlan {
  // Ordered by frame (stable: actions of one frame keep their order).
  std::vector<BattlePlanAction> actions;
  std::optional<std::int32_t> chapter;
  // The result the plan is made for ("won", "lost", "gaveUp"); empty when not given.
  std::string expect;
  // The player's starting purse the plan is made for; the runner's default when not given.
  std::optional<std::int32_t> gold;
};

// A plan that does not parse; the message names the action and the member.
class BattlePlanError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

BattlePlan ParseBattlePlan(const nlohmann::json& document);
// The plan in JSON text; text that is not JSON throws BattlePlanError too.
BattlePlan ReadBattlePlan(std::string_view text);
// The plan as JSON, in the form ParseBattlePlan reads.
nlohmann::ordered_json BattlePlanJson(const BattlePlan& plan);

}  // namespace Battle
