// korvel map: loads a chapter's map headlessly through MapController.LoadMap, runs frames
// until every asset request has completed, and prints the field as one JSON object.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "battle/field/battle_update.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_text.h"
#include "battle/sim/battle_content.h"
#include "battle/sim/battle_report.h"
#include "battle/units/enemy_ai.h"
#include "command.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "table/config.h"
#include "table/table_json.h"

namespace korvel_cli {
namespace {

using Json = nlohmann::ordered_json;

// Filled by the command line before RunMap reads it. `seed` is optional so that a given seed of 0
// differs from no seed at all, while an empty `config` or `route` means the option is not in use.
struct MapOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  std::int32_t chapter = 0;
  std::string config;
  std::optional<std::uint32_t> seed;
  std::string route;
  bool initBattle = false;
};

// A float in its shortest text, so 17.32f prints as 17.32 rather than 17.319999694824219.
Json Number(float value) { return Battle::JsonNumber(value); }

// The casts drop the fraction toward zero, so (3, 4) held as floats prints as [3,4] and 3.9 would
// print as 3.
Json Point(Engine::Vector2 point) {
  return Json::array({static_cast<int>(point.x), static_cast<int>(point.y)});
}

// A null cell becomes JSON null, so StartHex and EndHex keep their keys in the output even when
// the map has no such cell.
Json CellPoint(const Battle::Hexagon* cell) {
  return cell ? Json::array({cell->PosX, cell->PosY}) : Json(nullptr);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Installs the tables of --config: a table file, or table JSON when the name ends in .json.
void InstallTables(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  // The comparison is case-sensitive: `tables.json` is parsed as JSON, while `tables.JSON` goes to
  // the table file loader below.
  if (std::filesystem::path(path).extension() == ".json") {
    auto tables = std::make_unique<table::Config>();
    try {
      // The tables are filled in a local object and installed after parsing succeeds, so a parse
      // error leaves the current instance in place.
      table::AddTablesFromJson(
          *tables, table::ParseTablesJson(std::string(bytes.begin(), bytes.end())));
    } catch (const table::TableJsonError& error) {
      throw CommandError(path + ": " + error.what());
    }
    table::Config::SetInstance(std::move(tables));
    return;
  }
  table::Config::LoadResult loaded = table::Config::Load(bytes);
  // A null Tables marks a failed load; State is printed as its number to tell the causes apart.
  if (!loaded.Tables) {
    throw CommandError(Korvel::Format("{0}: the table file fails its header check ({1})", path,
                                      static_cast<int>(loaded.State)));
  }
  table::Config::SetInstance(std::move(loaded.Tables));
}

// Turns "3,4:7,2" into the pair (3,4) and (7,2). Text without exactly one colon is refused before
// any number is parsed.
std::pair<Engine::Vector2, Engine::Vector2> ParseRoute(const std::string& text) {
  const std::vector<std::string> ends = Korvel::Split(text, ':');
  if (ends.size() != 2) throw UsageError("--route expects X1,Y1:X2,Y2, not " + text);
  try {
    const auto from = Battle::ParseTableInts(ends[0], 2, "--route");
    const auto to = Battle::ParseTableInts(ends[1], 2, "--route");
    // Counts the fields separately from the parsing, so "1,2,3:4,5" ends as a usage error instead
    // of having its third number ignored.
    if (Korvel::Split(ends[0], ',').size() != 2 || Korvel::Split(ends[1], ',').size() != 2) {
      throw UsageError("--route expects X1,Y1:X2,Y2, not " + text);
    }
    return {{static_cast<float>(from[0]), static_cast<float>(from[1])},
            {static_cast<float>(to[0]), static_cast<float>(to[1])}};
  } catch (const Battle::BattleDataError& error) {
    // The parser reports bad numbers as a battle data error; here the text came from the command
    // line, so it is rethrown as a usage error.
    throw UsageError(error.what());
  }
}

// Reads the loaded map without changing it. Json is the ordered variant, so keys print in the
// order they are assigned here.
Json DescribeField(const Battle::MapController& map) {
  Json out;
  out["MapId"] = map.MapId;
  out["MapX"] = map.MapX;
  out["MapY"] = map.MapY;
  out["PointPath"] = map.PointPath;
  out["StartHex"] = CellPoint(map.StartHex.Get());
  out["EndHex"] = CellPoint(map.EndHex.Get());
  // Starting from an explicit array makes an empty list print as [] rather than null; the other
  // lists here do the same.
  Json cells = Json::array();
  for (const auto& ref : map.AllHexagon) {
    const Battle::Hexagon* cell = ref.Get();
    // Empty references are skipped, so `cells` can be shorter than AllHexagon and an index in one
    // need not match the other.
    if (cell == nullptr) continue;
    Json neighbors = Json::array();
    for (const auto& neighbor : cell->Neighbors) {
      // Neighbours are written by name, which keeps the output flat. Missing ones are left out, so
      // a position in this list does not tell the direction.
      if (neighbor) neighbors.push_back(neighbor->Name());
    }
    const Engine::Vector3 position = cell->transform().LocalPosition();
    cells.push_back({{"name", cell->Name()},
                     {"PosX", cell->PosX},
                     {"PosY", cell->PosY},
                     {"x", Number(position.x)},
                     {"z", Number(position.z)},
                     {"PassFlag", cell->PassFlag},
                     {"SetTowerFlag", cell->SetTowerFlag},
                     {"IsRender", cell->IsRender},
                     {"neighbors", std::move(neighbors)}});
  }
  out["cells"] = std::move(cells);
  Json routes = Json::array();
  for (const auto& route : map.PathInfoList) {
    Json path = Json::array();
    for (const auto& point : route->Path) path.push_back(Point(point));
    routes.push_back({{"PathId", route->PathId},
                      {"EnemyPoolId", route->EnemyPoolId},
                      {"PathDir", route->PathDir},
                      {"Path", std::move(path)}});
  }
  out["routes"] = std::move(routes);
  Json towers = Json::array();
  for (const auto& [pos, enemy] : map.EnemyTowerDic) {
    // A tower without a UnitObj is still listed, with an empty name.
    towers.push_back({{"name", enemy->UnitObj ? enemy->UnitObj->Name() : std::string()},
                      {"Pos", Point(pos)},
                      {"Blood", Number(enemy->Blood)}});
  }
  out["neutralTowers"] = std::move(towers);
  return out;
}

Json DescribeBattle(const Battle::BattleController& battle) {
  Json items = Json::object();
  // JSON object keys must be strings, so item 1001 with count 2 becomes "1001": 2.
  for (const auto& [item, count] : battle.GetItems) items[std::to_string(item)] = count;
  return {{"ChapterId", battle.ChapterId},
          {"CrystalBlood", battle.CrystalBlood},
          {"KillExpTotal", Number(battle.KillExpTotal)},
          {"KillGoldTotal", Number(battle.KillGoldTotal)},
          {"KillCrystalTotal", Number(battle.KillCrystalTotal)},
          {"CurrentCrystalLvPercent", Number(battle.CurrentCrystalLvPercent)},
          {"IsMaxLevel", battle.IsMaxLevel},
          {"GoldEach", Number(battle.GoldEach)},
          {"ExpEach", Number(battle.ExpEach)},
          {"CrystalEach", Number(battle.CrystalEach)},
          {"CurrentCrystalLevel", battle.CurrentCrystalLevel},
          {"MaxCrystalLevel", battle.MaxCrystalLevel},
          {"CurrentWave", battle.CurrentWave},
          {"StartSpawn", battle.StartSpawn},
          {"GetItems", std::move(items)},
          {"PauseGame", battle.PauseGame},
          {"IsWorking", battle.IsWorking}};
}

int RunMap(const MapOptions& options) {
  std::optional<std::pair<Engine::Vector2, Engine::Vector2>> route;
  // Parsed before anything is loaded, so a malformed route fails at once.
  if (!options.route.empty()) route = ParseRoute(options.route);

  InstallSystem();
  Engine::Runtime runtime;
  // Seeding comes before the scene and map load, so random draws made during loading also follow
  // the given seed.
  if (options.seed) Engine::Random::InitState(*options.seed);
  Battle::OpenContentRoot(options.content);
  // The tables must be in place before the scene and the map load, since both calls below run with
  // whatever instance is current.
  if (!options.config.empty()) InstallTables(options.config);
  Battle::MapController* map = &Battle::LoadBattleScene(runtime);
  Battle::LoadBattleMap(runtime, *map, options.chapter);

  // Taken before InitBattleInfo runs, so the field part shows the map as loaded, with or without
  // --init-battle.
  Json out = DescribeField(*map);
  if (route) {
    // The ends can be resolved to cells only now that the map is loaded.
    Battle::Hexagon& from = map->CellAt(route->first, "--route");
    Battle::Hexagon& to = map->CellAt(route->second, "--route");
    Json cells = Json::array();
    for (const auto& cell : map->_HexManager->SearchRoute(&from, &to)) cells.push_back(CellPoint(cell.Get()));
    // The key `route` holds this search and is separate from `routes`, the map's own paths. The
    // three results come from separate queries on the same two cells.
    out["route"] = {{"SearchRoute", std::move(cells)},
                    {"IsRouteCanPass", map->_HexManager->IsRouteCanPass(&from, &to)},
                    {"GetRouteDis", map->_HexManager->GetRouteDis(&from, &to)}};
  }
  if (options.initBattle) {
    Battle::BattleUpdate* driver = Battle::BattleUpdate::Instance.Get();
    if (driver == nullptr) throw CommandError("the battle scene has no BattleUpdate");
    // Uses the same chapter as the map load; the state is described straight afterwards, with no
    // frame stepped here in between.
    driver->_BattleController->InitBattleInfo(options.chapter);
    out["battle"] = DescribeBattle(*driver->_BattleController);
  }
  // Printing is left to the end, so an exception in an earlier step leaves no partial JSON on
  // standard output.
  std::cout << out.dump(2) << "\n";
  return kExitOk;
}

CommandRegistration registration{
    "map", "Load a chapter's battle map headlessly and print it as JSON",
    [](CLI::App& app) -> CommandAction {
      // The option parser keeps references to these fields, and the returned action captures the
      // shared pointer by value, so they outlive this function until the command has run.
      auto options = std::make_shared<MapOptions>();
      app.add_option("--content", options->content, "Content root (packages and asset catalog)")
          ->capture_default_str();
      app.add_option("--chapter", options->chapter, "CheckpointDefine id")->required();
      app.add_option("--config", options->config,
                     "Read the tables from this file (a table file, or table JSON) instead of "
                     "the packages");
      app.add_option("--seed", options->seed, "Seed of the engine's random generator");
      app.add_option("--route", options->route,
                     "Search a route between two cells, X1,Y1:X2,Y2");
      app.add_flag("--init-battle", options->initBattle, "Also run InitBattleInfo");
      return [options] { return RunMap(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
