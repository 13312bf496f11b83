// The battle runner on a small content root: what it reports, the scripts' part it plays (an
// empty wave ended, a won battle paused), and the faults that end a run.
#include "battle/sim/battle_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/field/battle_controller.h"
#include "battle/field/table_text.h"
#include "battle/sim/battle_content.h"
#include "engine/console.h"

namespace {

using BattleTest::Group;
using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tests change the chapter, monsters and groups they inherit from BattleSetup, then call Play,
// which builds the tables from them. Changes made after that call do not reach the run.
struct BattleRunTest : ::testing::Test, BattleTest::BattleSetup {
  const Korvel::Testing::ScratchDirectory scratch{"korvel-battle-run"};
  std::unique_ptr<BattleTest::InstalledTables> tables;

  void SetUp() override {
    Battle::RegisterFieldComponents();
    BattleTest::WriteBattleCatalog(scratch.Path());
    monsters[0].MoveSpeed = 400;
  }
  // Also covers the tests that install their tables without Play.
  void TearDown() override { tables.reset(); }

  Json Play(Battle::BattleRunOptions options = {}) {
    tables.reset();  // before the next set is installed, or its guard would clear it
    tables = std::make_unique<BattleTest::InstalledTables>(MakeTables());
    Battle::BattleRun run(scratch.Path(), 1, options);
    run.Run();
    return run.Report();
  }
  // Keeps the order of events, so ElementsAre checks order and number as well as the types.
  static std::vector<std::string> Types(const Json& report) {
    std::vector<std::string> types;
    for (const Json& event : report["events"]) types.push_back(event["type"].get<std::string>());
    return types;
  }
};

TEST_F(BattleRunTest, ALostBattleIsReportedFromSpawnToTheFallOfTheCrystal) {
  chapter.CrystalBlood = 2;
  // Sends two of monster 1. With a crystal of 2 blood, the second arrival brings it to 0 and the
  // battle is lost.
  groups = {Group(10, {"1,2,0,0.5"})};
  const Json report = Play();
  EXPECT_EQ(report["result"], "lost");
  // The level is counted after the defeat too, as the arrival's rule ends with it.
  EXPECT_THAT(Types(report), ElementsAre("spawn", "enter", "spawn", "enter", "arrive", "levelUp", "arrive",
                                         "crystalDestory", "levelUp"));
  const Json& events = report["events"];
  // An ordered_json object compares its members in sequence, so their order in the report matters
  // here too.
  EXPECT_EQ(events[0], Json::parse(R"({"frame": 1, "type": "spawn", "wave": 1, "monster": 1, "path": 1, "item": 0})"));
  EXPECT_EQ(events[1], Json::parse(R"({"frame": 1, "type": "enter", "enemy": "0", "monster": 1, "path": 1, "hp": 10})"));
  EXPECT_EQ(events[6]["blood"], 0);
  EXPECT_EQ(events[7]["reason"], 2);
  EXPECT_EQ(report["logicFrames"], events[7]["frame"]) << "the logic stopped with the defeat";
  EXPECT_EQ(report["waves"], Json::parse(R"([{"wave": 1, "startFrame": 0, "spawned": 2, "killed": 0, "arrived": 2}])"));
  EXPECT_EQ(report["totals"]["KillGoldTotal"], 100);
}

TEST_F(BattleRunTest, EmptyWavesAreEndedAsTheScriptsMustAndAWinStopsTheLogic) {
  chapter.WaveNum = 2;  // groups 10 and 11 do not exist
  const Json report = Play();
  EXPECT_EQ(report["result"], "won");
  EXPECT_THAT(Types(report), ElementsAre("nextWave", "passGame"));
  // The first wave has nothing to spawn and is ended at once, so the second already starts at
  // frame 1.
  EXPECT_EQ(report["waves"], Json::parse(R"([{"wave": 1, "startFrame": 0, "spawned": 0, "killed": 0, "arrived": 0},
                                              {"wave": 2, "startFrame": 1, "spawned": 0, "killed": 0, "arrived": 0}])"));
  EXPECT_EQ(report["logicFrames"], 2);
  // Two logic frames of 0.033 seconds, compared exactly.
  EXPECT_EQ(report["gameSeconds"], 0.066);
}

TEST_F(BattleRunTest, ASpawnWhoseModelFailsLeavesWithAReasonAndTheBattleGoesOn) {
  monsters.push_back(BattleTest::Walker(4));
  monsters.back().Model = "no-such-model";
  // The lone enemy is the one whose model cannot be loaded. It never enters, and once it has left
  // nothing stands in the way of the win.
  groups = {Group(10, {"4,1,0,0"})};
  const Json report = Play();
  EXPECT_EQ(report["result"], "won");
  // Asserted, because the checks below read the second event.
  ASSERT_THAT(Types(report), ElementsAre("spawn", "leave", "passGame"));
  EXPECT_EQ(report["events"][1]["monster"], 4);
  EXPECT_THAT(report["events"][1]["error"].get<std::string>(), HasSubstr("no-such-model"));
}

TEST_F(BattleRunTest, ADataErrorInALaterWaveEndsTheRunWithItsText) {
  chapter.WaveNum = 2;
  // The first wave is valid and the second has a word where a number belongs.
  groups = {Group(10, {"1,1,0,0"}), Group(11, {"1,1,zero,0"})};
  tables = std::make_unique<BattleTest::InstalledTables>(MakeTables());
  // Built outside the try block, so the bad group must not make the constructor throw. Play is not
  // used because the run is examined after its failure.
  Battle::BattleRun run(scratch.Path(), 1, {});
  try {
    run.Run();
    ADD_FAILURE() << "the run did not fail";
  } catch (const Battle::BattleRunError& error) {
    EXPECT_STREQ(error.what(), "EnemyGroupDefine 11: Troops entry \"1,1,zero,0\": \"zero\" is not a number");
  }
  // A failed run counts as finished, and a further Step does nothing but return false.
  EXPECT_TRUE(run.Finished());
  EXPECT_FALSE(run.Step());
}

TEST_F(BattleRunTest, TheReportIsTheSameAtEveryFrameRate) {
  chapter.WaveItem = {"1,0.5"};
  chapter.Items = {"2001,5"};
  groups = {Group(10, {"1,6,0,0.7", "2,1,1,0"})};
  std::vector<std::string> digests;
  for (int fps : {24, 30, 60, 120}) {
    Battle::BattleRunOptions options;
    options.fps = fps;
    // The seed is fixed so that the frame rate is the one thing that differs between the four
    // runs.
    options.seed = 3;
    digests.push_back(Play(options)["digest"].get<std::string>());
  }
  // The digests are held against the one from 24 frames per second.
  EXPECT_THAT(digests, ::testing::Each(digests.front()));
}

TEST_F(BattleRunTest, OptionsAndContentAreChecked) {
  // With valid tables installed, each failure below comes from the one argument that is changed:
  // the frame rate, the content directory or the chapter.
  tables = std::make_unique<BattleTest::InstalledTables>(MakeTables());
  Battle::BattleRunOptions slow;
  slow.fps = 0;
  EXPECT_THROW(Battle::BattleRun(scratch.Path(), 1, slow), std::invalid_argument);
  EXPECT_THROW(Battle::BattleRun(scratch / "nowhere", 1, {}), Battle::BattleStageError);
  EXPECT_THROW(Battle::BattleRun(scratch.Path(), 7, {}), Battle::BattleDataError);
}

}  // namespace
