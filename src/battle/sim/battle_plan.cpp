/*
 * Converts battle plans between JSON and BattlePlan. ReadBattlePlan turns text into a JSON
 * document and passes it to ParseBattlePlan, which checks the optional header members, then
 * validates the actions one by one and finally orders them by frame. BattlePlanJson goes the other
 * way and writes only the members that are set or that the kind of action uses. The small helpers
 * raise BattlePlanError with the action's position, so a plan's writer can find the faulty entry.
 */
#include "battle/sim/battle_plan.h"

#include <algorithm>
#include <limits>
#include <set>

namespace Battle {
namespace {

using Json = nlohmann::json;

[[noreturn]] void Fail(std::size_t index, const std::string& what) {
  throw BattlePlanError("plan action " + std::to_string(index) + ": " + what);
}

// The key must be present, since at() would otherwise throw the JSON library's own exception
// instead of a BattlePlanError; callers check with Require or contains first. The number is read
// in 64 bits so that 2147483648 is seen as out of range before the narrowing cast.
std::int32_t Int(const Json& action, const char* key, std::size_t index, std::int32_t minimum) {
  const Json& value = action.at(key);
  if (!value.is_number_integer()) Fail(index, std::string("\"") + key + "\" must be an integer");
  const auto number = value.get<std::int64_t>();
  if (number < minimum || number > std::numeric_limits<std::int32_t>::max()) {
    Fail(index, std::string("\"") + key + "\" is out of range");
  }
  return static_cast<std::int32_t>(number);
}

Engine::Vector2 Cell(const Json& action, std::size_t index) {
  const Json& value = action.at("cell");
  if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer()) {
    Fail(index, "\"cell\" must be [x, y] of integers");
  }
  return {static_cast<float>(value[0].get<std::int64_t>()), static_cast<float>(value[1].get<std::int64_t>())};
}

void Require(const Json& action, const char* key, std::size_t index) {
  if (!action.contains(key)) Fail(index, std::string("\"") + key + "\" is missing");
}

}  // namespace

BattlePlan ParseBattlePlan(const Json& document) {
  if (!document.is_object()) throw BattlePlanError("a plan is a JSON object");
  BattlePlan plan;
  if (document.contains("chapter")) {
    if (!document["chapter"].is_number_integer()) throw BattlePlanError("\"chapter\" must be an integer");
    plan.chapter = document["chapter"].get<std::int32_t>();
  }
  if (document.contains("expect")) {
    if (!document["expect"].is_string()) throw BattlePlanError("\"expect\" must be a text");
    plan.expect = document["expect"].get<std::string>();
    static const std::set<std::string> results{"won", "lost", "gaveUp", "unfinished"};
    if (!results.contains(plan.expect)) throw BattlePlanError("\"expect\" must be won, lost, gaveUp or unfinished");
  }
  if (document.contains("gold")) {
    // The type test comes first because get would throw the library's type error on a text or an
    // object.
    if (!document["gold"].is_number_integer() || document["gold"].get<std::int64_t>() < 0 ||
        document["gold"].get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
      throw BattlePlanError("\"gold\" must be a whole number of at least 0");
    }
    plan.gold = document["gold"].get<std::int32_t>();
  }
  if (!document.contains("actions") || !document["actions"].is_array()) {
    throw BattlePlanError("a plan needs an \"actions\" list");
  }
  std::size_t index = 0;
  for (const Json& item : document["actions"]) {
    // Raised before the first check, so messages count actions from 1, in the order of the
    // document and not of the sorted plan.
    index += 1;
    if (!item.is_object()) Fail(index, "an action is a JSON object");
    BattlePlanAction action;
    Require(item, "frame", index);
    action.frame = Int(item, "frame", index, 0);
    Require(item, "do", index);
    if (!item["do"].is_string()) Fail(index, "\"do\" must be a text");
    action.kind = item["do"].get<std::string>();
    if (action.kind == "place") {
      Require(item, "tower", index);
      Require(item, "cell", index);
      action.tower = Int(item, "tower", index, 1);
      // A place action without a level builds level 1. The upper limit depends on the tower's
      // table row and is checked when the action is applied.
      action.level = item.contains("level") ? Int(item, "level", index, 1) : 1;
      action.cell = Cell(item, index);
      if (item.contains("id")) action.id = Int(item, "id", index, 0);
    } else if (action.kind == "remove") {
      Require(item, "cell", index);
      action.cell = Cell(item, index);
    } else if (action.kind == "target") {
      // The two results are equal when both members are present or both are missing, so this one
      // comparison rejects both cases.
      if (item.contains("cell") == item.contains("enemy")) Fail(index, "a target names either \"cell\" or \"enemy\"");
      if (item.contains("cell")) {
        action.cell = Cell(item, index);
      } else if (item["enemy"].is_string()) {
        // Enemies are named by their spawn serial, as the report names them.
        const std::string name = item["enemy"].get<std::string>();
        // Digits only, and at most nine of them: the largest accepted text, "999999999", still
        // fits in 32 bits, so std::stoi below cannot overflow, and signs or blanks are refused.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            name.size() > 9) {
          Fail(index, "\"enemy\" must be a spawn serial");
        }
        action.enemy = std::stoi(name);
      } else {
        action.enemy = Int(item, "enemy", index, 0);
      }
    } else if (action.kind == "card") {
      Require(item, "tower", index);
      action.tower = Int(item, "tower", index, 1);
    } else if (action.kind != "giveUp") {
      // giveUp is the one kind that needs no members besides frame and do, so it has no branch of
      // its own.
      Fail(index, "unknown \"do\": " + action.kind);
    }
    plan.actions.push_back(std::move(action));
  }
  // Stability matters because one frame can hold a remove followed by a place on the same cell.
  // Frames 30, 10, 30 become 10, then the two 30s in their written order.
  std::stable_sort(plan.actions.begin(), plan.actions.end(),
                   [](const BattlePlanAction& a, const BattlePlanAction& b) { return a.frame < b.frame; });
  return plan;
}

BattlePlan ReadBattlePlan(std::string_view text) {
  // The last argument turns the library's exceptions off, so malformed text comes back as a
  // discarded value and is reported as a BattlePlanError.
  Json document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) throw BattlePlanError("a plan must be JSON");
  return ParseBattlePlan(document);
}

// The ordered JSON type keeps members in the order they are added here, so equal plans give the
// same text. Optional members are left out when unset, which the parser reads back as not given.
nlohmann::ordered_json BattlePlanJson(const BattlePlan& plan) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  if (plan.chapter) document["chapter"] = *plan.chapter;
  if (!plan.expect.empty()) document["expect"] = plan.expect;
  if (plan.gold) document["gold"] = *plan.gold;
  nlohmann::ordered_json actions = nlohmann::ordered_json::array();
  for (const BattlePlanAction& action : plan.actions) {
    nlohmann::ordered_json item = {{"frame", action.frame}, {"do", action.kind}};
    if (action.kind == "place" || action.kind == "card") item["tower"] = action.tower;
    if (action.kind == "place") item["level"] = action.level;
    // Cells are held as floats but the parser demands integers, hence the casts: without them 3
    // would be written as 3.0 and refused.
    if (action.cell) item["cell"] = {static_cast<int>(action.cell->x), static_cast<int>(action.cell->y)};
    if (action.id) item["id"] = *action.id;
    if (action.enemy) item["enemy"] = std::to_string(*action.enemy);
    actions.push_back(std::move(item));
  }
  document["actions"] = std::move(actions);
  return document;
}

}  // namespace Battle
