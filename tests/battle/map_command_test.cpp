// `korvel map` end to end on the demo content root the build produces: every demo chapter
// loads, and its field is what a designer authored (routes that walk from cell to neighbouring
// cell into the crystal, doors on their sides, water and neutral towers, random brushes that
// keep the crystal reachable). Also the command's errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/korvel_tool.h"
#include "support/scratch_directory.h"

namespace {

using Json = nlohmann::json;
using ::testing::HasSubstr;
using XY = std::pair<int, int>;

using Korvel::Testing::ReadText;

// A run of korvel map, with its output read as JSON when it succeeded.
struct ToolRun : Korvel::Testing::ToolRun {
  // Null when the tool failed, and nlohmann's discarded value when it succeeded but printed
  // something other than JSON.
  Json json;
};

class MapCommandTest : public ::testing::Test {
 protected:

  // The braces fill the inherited run first and json second, so json starts as null. Parsing is
  // told not to throw, which lets the --help run come through here too.
  ToolRun Korvel(const std::string& arguments) {
    ToolRun run{::Korvel::Testing::RunKorvel(arguments, dir), {}};
    if (run.exitCode == 0) run.json = Json::parse(run.out, nullptr, false);  // --help is no JSON
    return run;
  }

  // Adds the chapter's arguments and expects success with EXPECT, because ASSERT cannot be used in
  // a function that returns a value. After a failure the caller goes on with a null json.
  ToolRun Chapter(int chapter, const std::string& more = "") {
    ToolRun run = Korvel("map --chapter " + std::to_string(chapter) + " " + more);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run;
  }

  // Must stay above dir: members are initialised in the order they are declared, and dir is taken
  // from scratch.
  const Korvel::Testing::ScratchDirectory scratch{"korvel-map-command"};
  const std::filesystem::path dir = scratch.Path();
};

XY Point(const Json& value) { return {value[0].get<int>(), value[1].get<int>()}; }

// The field of one `korvel map` output, indexed for checks.
struct Field {
  // Indexes the cells by name and by position. The field keeps a reference to the output and
  // pointers into its cells, so the Json passed in must outlive it and stay unchanged.
  explicit Field(const Json& out) : json(out) {
    for (const Json& cell : out["cells"]) {
      const XY xy{cell["PosX"].get<int>(), cell["PosY"].get<int>()};
      byName[cell["name"].get<std::string>()] = xy;
      cells[xy] = &cell;
    }
  }
  // A position without a cell makes at() throw, which fails the test instead of following a bad
  // pointer.
  const Json& Cell(XY xy) const { return *cells.at(xy); }
  // A cell lists its neighbours by name, so the names are turned back into positions through
  // byName. Just a's list is read: the answer does not show that b also lists a.
  bool Neighbours(XY a, XY b) const {
    for (const Json& name : Cell(a)["neighbors"]) {
      if (byName.at(name.get<std::string>()) == b) return true;
    }
    return false;
  }
  double Distance(XY a, XY b) const {
    return std::hypot(Cell(a)["x"].get<double>() - Cell(b)["x"].get<double>(),
                      Cell(a)["z"].get<double>() - Cell(b)["z"].get<double>());
  }
  const Json& json;
  std::map<std::string, XY> byName;
  std::map<XY, const Json*> cells;
};

TEST_F(MapCommandTest, EveryDemoChapterLoadsAsAuthored) {
  struct Case {
    int chapter;
    int mapId, mapX, mapY;
    // An empty set stands for a chapter without door routes: PointPath must then be false and the
    // list of routes empty.
    std::set<int> doors;  // PathDir of each route
    std::size_t neutralTowers;
  };
  const Case cases[] = {{101, 1, 9, 7, {1}, 0},
                        {102, 2, 10, 8, {1, 2}, 2},
                        {103, 3, 12, 9, {1, 2, 3}, 3},
                        {104, 4, 11, 9, {}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chapter);
    const ToolRun run = Chapter(c.chapter, "--seed 7");
    const Json& out = run.json;
    EXPECT_EQ(out["MapId"], c.mapId);
    EXPECT_EQ(out["MapX"], c.mapX);
    EXPECT_EQ(out["MapY"], c.mapY);
    EXPECT_EQ(out["PointPath"], !c.doors.empty());
    const Field field(out);
    // The division drops the remainder, giving one extra cell for each full pair of rows: chapter
    // 101 has 9 * 7 + 3 = 66 cells, chapter 102 has 10 * 8 + 4 = 84.
    EXPECT_EQ(out["cells"].size(), static_cast<std::size_t>(c.mapX * c.mapY + c.mapY / 2));
    EXPECT_EQ(out["cells"][0]["name"], "Ground01_01");
    const XY end = Point(out["EndHex"]);
    EXPECT_FALSE(field.Cell(Point(out["StartHex"]))["SetTowerFlag"].get<bool>());
    EXPECT_FALSE(field.Cell(end)["SetTowerFlag"].get<bool>());

    // Collected over the routes and compared as a whole afterwards, so a missing door fails as
    // well as an unexpected one. Two routes through the same door count once.
    std::set<int> doors;
    for (const Json& route : out["routes"]) {
      doors.insert(route["PathDir"].get<int>());
      EXPECT_EQ(route["EnemyPoolId"], route["PathId"]);
      const Json& path = route["Path"];
      // front() and back() below need at least one cell, so an empty path ends the whole test
      // here.
      ASSERT_FALSE(path.empty());
      // Doors: the left and right ones stand on a row with a cell at the field's edge, the top
      // one on the first row.
      const XY first = Point(path.front());
      // No default is needed: a PathDir outside 1 to 3 fails later, when the collected doors are
      // compared with the expected set.
      switch (route["PathDir"].get<int>()) {
        case 1: EXPECT_EQ(first.first, 1); EXPECT_EQ(first.second % 2, 1); break;
        case 2: EXPECT_EQ(first.second, 1); break;
        case 3: EXPECT_EQ(first.first, c.mapX); EXPECT_EQ(first.second % 2, 1); break;
      }
      EXPECT_EQ(Point(path.back()), end) << "routes end on the crystal's cell";
      for (std::size_t i = 0; i < path.size(); ++i) {
        const Json& cell = field.Cell(Point(path[i]));
        EXPECT_TRUE(cell["PassFlag"].get<bool>());
        EXPECT_FALSE(cell["SetTowerFlag"].get<bool>());
        EXPECT_FALSE(cell["IsRender"].get<bool>());
        // The crystal's cell has no successor. Its flags are still checked, because this test
        // comes after them.
        if (i + 1 == path.size()) continue;
        // Walkers step from cell to cell; their set-up reports steps outside 17.3 to 17.4.
        const XY a = Point(path[i]), b = Point(path[i + 1]);
        EXPECT_TRUE(field.Neighbours(a, b)) << a.first << "," << a.second;
        EXPECT_GT(field.Distance(a, b), 17.3);
        EXPECT_LT(field.Distance(a, b), 17.4);
      }
    }
    EXPECT_EQ(doors, c.doors);
    EXPECT_EQ(out["neutralTowers"].size(), c.neutralTowers);
    for (const Json& tower : out["neutralTowers"]) {
      const XY pos = Point(tower["Pos"]);
      // A name that does not begin with "cask" is expected to be a totem, so a third kind fails
      // the comparison below. The position is written without padding, unlike in cell names: at
      // 3,4 the tower must be cask3_4 or totem3_4.
      const std::string model = tower["name"].get<std::string>().substr(0, 4) == "cask" ? "cask" : "totem";
      EXPECT_EQ(tower["name"], model + std::to_string(pos.first) + "_" + std::to_string(pos.second));
      // A neutral tower takes up its cell: walkers cannot pass it and no tower can be set on it.
      EXPECT_FALSE(field.Cell(pos)["PassFlag"].get<bool>());
      EXPECT_FALSE(field.Cell(pos)["SetTowerFlag"].get<bool>());
    }
    const XY start = Point(out["StartHex"]);
    // Runs the chapter again with the same seed, which answers two questions at once: whether a
    // way leads from the start to the crystal, and whether the layout repeats.
    const ToolRun check = Chapter(c.chapter, "--seed 7 --route " + std::to_string(start.first) + "," +
                                             std::to_string(start.second) + ":" +
                                             std::to_string(end.first) + "," +
                                             std::to_string(end.second));
    EXPECT_TRUE(check.json["route"]["IsRouteCanPass"].get<bool>()) << "the crystal stays reachable";
    EXPECT_EQ(check.json["cells"], out["cells"]) << "the same seed lays out the same field";
  }
}

TEST_F(MapCommandTest, RandomBrushesNeverCutTheCrystalOff) {
  std::set<std::string> layouts;
  for (int seed = 1; seed <= 8; ++seed) {
    // Chapter 104 is 11 by 9, so the route asked for runs between opposite corners.
    const ToolRun run = Chapter(104, "--seed " + std::to_string(seed) + " --route 1,1:11,9");
    // Chapter() merely records a failure, so this stops the test before it reads a null json.
    ASSERT_EQ(run.exitCode, 0);
    const Json& route = run.json["route"];
    EXPECT_TRUE(route["IsRouteCanPass"].get<bool>()) << seed;
    EXPECT_EQ(route["SearchRoute"].front(), Json::array({1, 1}));
    EXPECT_EQ(route["SearchRoute"].back(), Json::array({11, 9}));
    // The distance counts steps while the list holds cells with both ends included: 5 steps go
    // with 6 cells.
    EXPECT_EQ(route["GetRouteDis"].get<int>() + 1, static_cast<int>(route["SearchRoute"].size()));
    std::string blocked;
    // One character per cell, in output order, makes two strings equal exactly when the same cells
    // are blocked. One differing seed among the eight is enough for the check after the loop.
    for (const Json& cell : run.json["cells"]) blocked += cell["PassFlag"].get<bool>() ? '.' : '#';
    layouts.insert(blocked);
  }
  EXPECT_GT(layouts.size(), 1u) << "random brushes move with the seed";
}

TEST_F(MapCommandTest, InitBattleSetsTheSharesWithTheMends) {
  struct Case {
    int chapter;
    double crystalEach;
    bool zeroShares;
  };
  // 101 has no boss; 102: 12 crystals over 2 bosses; 103: 20 over 3, truncated; 104 has no
  // routes, so no enemies: gold and experience shares are 0, not infinite.
  for (const Case& c : {Case{101, 0, false}, Case{102, 6, false}, Case{103, 6, false}, Case{104, 0, true}}) {
    // Copies the battle out of the temporary run, which is gone at the end of this statement.
    const Json battle = Chapter(c.chapter, "--init-battle").json["battle"];
    EXPECT_EQ(battle["ChapterId"], c.chapter);
    EXPECT_EQ(battle["CrystalEach"].get<double>(), c.crystalEach) << c.chapter;
    // Checks both directions: the share must be 0 in chapter 104 and must not be 0 in the others.
    EXPECT_EQ(battle["GoldEach"].get<double>() == 0, c.zeroShares) << c.chapter;
    EXPECT_EQ(battle["ExpEach"].get<double>() == 0, c.zeroShares) << c.chapter;
    EXPECT_TRUE(battle["IsWorking"].get<bool>());
    EXPECT_EQ(battle["CurrentWave"], 1);
  }
}

TEST_F(MapCommandTest, ErrorsOfTheDataAndOfUsage) {
  const ToolRun missing = Korvel("map --chapter 999");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("no CheckpointDefine row with id 999"));

  // --config reads the tables from a file instead of the packages.
  Json tables = Json::parse(ReadText(std::string(KORVEL_TEST_SOURCE_DIR) + "/content/demo/tables/battle_field.json"));
  // Taken by reference so that the change reaches tables. Map 1 alone gets the bad door, which
  // leaves the other maps in the file usable.
  for (Json& map : tables["Map"]) {
    if (map["Id"] == 1) map["Door"] = Json::array({"1;1"});
  }
  // A merge patch adds the members of the second file to the first, so one file holds both sets of
  // tables. A list present in both would be replaced whole, not joined.
  tables.merge_patch(Json::parse(ReadText(std::string(KORVEL_TEST_SOURCE_DIR) + "/content/demo/tables/battle_monsters.json")));
  // The unnamed stream closes at the end of the statement, so the file is complete before the tool
  // opens it.
  std::ofstream(dir / "broken.json") << tables.dump();
  const ToolRun broken = Korvel("map --chapter 101 --config '" + (dir / "broken.json").string() + "'");
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_THAT(broken.err, HasSubstr("MapDefine.Door entry \"1;1\""));
  // The same file serves a chapter on another map: a bad door matters just to the map that has it.
  const ToolRun fine = Korvel("map --chapter 102 --config '" + (dir / "broken.json").string() + "'");
  EXPECT_EQ(fine.exitCode, 0) << fine.err;

  // 100000 nested arrays must be refused with a message and exit code 1, not exhaust the stack.
  std::ofstream(dir / "deep.json") << "{\"Map\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
  const ToolRun deep = Korvel("map --chapter 101 --config '" + (dir / "deep.json").string() + "'");
  EXPECT_EQ(deep.exitCode, 1);
  EXPECT_THAT(deep.err, HasSubstr((dir / "deep.json").string() + ": JSON nests arrays and objects deeper than 256 levels"));

  // Exit code 2 stands for a command line that cannot be used, such as a route without its end or
  // no chapter. Exit code 1 stands for a well-formed request that the data cannot meet, such as a
  // route to 99,99.
  EXPECT_EQ(Korvel("map --chapter 101 --route 1,1").exitCode, 2);
  EXPECT_EQ(Korvel("map").exitCode, 2);
  EXPECT_EQ(Korvel("map --chapter 101 --route 1,1:99,99").exitCode, 1);
  const ToolRun help = Korvel("map --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("--init-battle"));
}

}  // namespace
