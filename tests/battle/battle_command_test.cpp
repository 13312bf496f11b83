// `korvel battle` end to end on the demo content root the build produces: every demo chapter
// plays to a result with no towers, the report's digest is the SHA-1 of its canonical bytes,
// a fixed chapter and seed give a checked-in digest, and the frame rate changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/hex.h"
#include "crypto/digest.h"
#include "support/korvel_tool.h"
#include "support/scratch_directory.h"

namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Chapter 102 with seed 4 and no inputs. It changes only when a rule of the battle, or the
// demo content it plays, deliberately changes: then run
//   korvel battle --chapter 102 --seed 4
// and check the new report before taking its digest.
constexpr const char* kGoldenDigest = "1288de28e39acc27beb06ac631d268cabe03f766";
// Chapter 101 with seed 7 and the demo plans that win and lose it (content/demo/plans).
constexpr const char* kGoldenWonDigest = "3750ba0edf78b9fe10cd69f5dfa94001417a884b";
constexpr const char* kGoldenLostDigest = "7543cea91d5cb7f103c36c532f47f6dc2706a7f5";

// The plans are read from the source tree, so an edited plan counts without a new build of the
// content.
const std::filesystem::path kPlans = std::filesystem::path(KORVEL_TEST_SOURCE_DIR) / "content" / "demo" / "plans";

// Hashes exactly text.size() bytes, without a terminator. The span only views the string, which
// outlives the call.
std::string Sha1Hex(const std::string& text) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return Korvel::ToHex(Korvel::Crypto::ComputeDigest(Korvel::Crypto::DigestAlgorithm::SHA1, bytes));
}

// Runs the command line tool and reads back its report. Each test has its own scratch directory,
// so files that one test writes there cannot reach another.
class BattleCommandTest : public ::testing::Test {
 protected:
  // Sharing its name with the namespace is harmless: lookup of a name before :: ignores functions,
  // so Korvel::Testing still finds the namespace.
  Korvel::Testing::ToolRun Korvel(const std::string& arguments) {
    return Korvel::Testing::RunKorvel(arguments, scratch.Path());
  }

  // The report of a run that must succeed.
  Json Battle(const std::string& arguments) {
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
    // failure the test goes on with whatever was parsed.
    const Korvel::Testing::ToolRun run = Korvel("battle " + arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The false turns parse exceptions off: broken output gives a discarded value, which the next
    // check reports together with the text.
    Json report = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << run.out;
    return report;
  }

  const Korvel::Testing::ScratchDirectory scratch{"korvel-battle-command"};
};

// The member names in the order of the report, since ordered_json keeps insertion order. This lets
// the tests check the order as well as the names.
std::vector<std::string> Keys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST_F(BattleCommandTest, EveryDemoChapterPlaysToAResultWithoutTowers) {
  struct Case {
    int chapter;
    const char* result;
    int waves;
  };
  // 101, 102, 103: the crystal falls in a later wave; 104 has no routes, so its one wave sends
  // nothing and the runner ends it.
  for (const Case& c : {Case{101, "lost", 4}, Case{102, "lost", 5}, Case{103, "lost", 5}, Case{104, "won", 1}}) {
    SCOPED_TRACE(c.chapter);
    const Json report = Battle("--chapter " + std::to_string(c.chapter));
    // The order of the members is part of the contract, because the digest is taken over the
    // serialized text and moving a member would change it.
    EXPECT_THAT(Keys(report), ElementsAre("chapter", "map", "seed", "result", "logicFrames", "gameSeconds",
                                          "waves", "crystal", "totals", "towers", "enemies", "events",
                                          "digest"));
    EXPECT_TRUE(report["towers"].empty());
    EXPECT_EQ(report["chapter"], c.chapter);
    EXPECT_EQ(report["result"], c.result);
    // A hard stop on a wrong number of waves, since the checks below count on it.
    ASSERT_EQ(report["waves"].size(), static_cast<std::size_t>(c.waves));
    // The crystal must have something left exactly when the battle is won, so both directions are
    // checked.
    EXPECT_EQ(report["crystal"]["CrystalBlood"].get<int>() > 0, std::string(c.result) == "won");

    // The counts agree with the events, which come in frame order, and nothing was killed.
    std::map<std::string, int> types;
    // Holds the frame of the previous event. Several events may share a frame, so only a step
    // backwards fails, and after the loop it is the frame of the last event.
    std::int64_t frame = 0;
    for (const Json& event : report["events"]) {
      EXPECT_GE(event["frame"].get<std::int64_t>(), frame);
      frame = event["frame"].get<std::int64_t>();
      types[event["type"].get<std::string>()] += 1;
    }
    int spawned = 0, arrived = 0;
    for (const Json& wave : report["waves"]) {
      spawned += wave["spawned"].get<int>();
      arrived += wave["arrived"].get<int>();
      EXPECT_EQ(wave["killed"], 0);
    }
    // A type that never occurred reads as 0 from the map, so chapter 104, which spawns nothing,
    // passes with 0 on both sides.
    EXPECT_EQ(types["spawn"], spawned);
    EXPECT_EQ(types["enter"], spawned) << "every spawn became an enemy";
    EXPECT_EQ(types["arrive"], arrived);
    // The event marks the passage from one wave to the next, so the first wave has none: 4 waves
    // give 3 events.
    EXPECT_EQ(types["nextWave"], c.waves - 1);
    // Exactly one closing event, of the kind that fits the result.
    EXPECT_EQ(types[std::string(c.result) == "won" ? "passGame" : "crystalDestory"], 1);
    EXPECT_LE(frame, report["logicFrames"].get<std::int64_t>());

    // The digest cannot cover itself, so it is removed from a copy. The other members keep their
    // order, and dump() without arguments writes them compactly, which gives the bytes that were
    // hashed.
    Json canonical = report;
    canonical.erase("digest");
    EXPECT_EQ(report["digest"], Sha1Hex(canonical.dump()));
  }
}

TEST_F(BattleCommandTest, AFixedChapterAndSeedGiveTheCheckedInDigest) {
  const Json report = Battle("--chapter 102 --seed 4");
  EXPECT_EQ(report["digest"], kGoldenDigest);
  // Pins a readable part of the same battle next to the opaque digest. Objects of ordered_json
  // compare in member order, so "2002" has to come before "6" here.
  EXPECT_EQ(report["totals"]["GetItems"], Json::parse(R"({"2002": 1, "6": 1})"));
}

TEST_F(BattleCommandTest, TheFrameRateChangesNothing) {
  for (int chapter : {101, 102, 103}) {
    SCOPED_TRACE(chapter);
    const std::string base = "--chapter " + std::to_string(chapter) + " --seed 11";
    const Json at60 = Battle(base + " --fps 60");
    EXPECT_EQ(Battle(base + " --fps 30")["digest"], at60["digest"]);
    EXPECT_EQ(Battle(base + " --fps 144")["digest"], at60["digest"]);
    // The control for the two checks above: if the digest ignored the battle, equal digests would
    // prove nothing, so another seed has to change it.
    EXPECT_NE(Battle("--chapter " + std::to_string(chapter) + " --seed 12")["digest"], at60["digest"])
        << "the seed decides the wave items";
  }
}

TEST_F(BattleCommandTest, ATimeLimitEndsTheRunInItsLogicFrame) {
  const Json report = Battle("--chapter 102 --max-seconds 10 --events none");
  EXPECT_EQ(report["result"], "unfinished");
  // Frame 303 is still short of 10 s and frame 304 is not, so with even steps a logic frame lasts
  // between 10/304 and 10/303 s, about 0.033 s.
  EXPECT_EQ(report["logicFrames"], 304) << "the first logic frame at or past 10 s";
  EXPECT_FALSE(report.contains("events"));
  // Both runs leave the events out, so like is compared with like. The limit has to fall in the
  // same logic frame at either frame rate.
  EXPECT_EQ(Battle("--chapter 102 --max-seconds 10 --events none --fps 30")["digest"], report["digest"]);
  EXPECT_EQ(Battle("--chapter 101 --max-seconds 1e12 --events none")["result"], "lost")
      << "a limit past the frame counter's range is no limit";
}

// With a report file the standard output stays empty, so a script can rely on the report being in
// one place.
TEST_F(BattleCommandTest, TheReportCanGoToAFile) {
  const std::filesystem::path file = scratch / "report.json";
  const Korvel::Testing::ToolRun run = Korvel("battle --chapter 104 --report '" + file.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(Json::parse(Korvel::Testing::ReadText(file))["result"], "won");
}

// Pins the exit codes: 0 for help, 2 for a command line that makes no sense, 1 for a sound command
// line whose data is missing.
TEST_F(BattleCommandTest, BadUsageAndDataErrorsExitAsTheOtherCommandsDo) {
  const Korvel::Testing::ToolRun help = Korvel("battle --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("--max-seconds"));
  // In turn: no chapter, a zero frame rate, an unknown choice of events and a negative time limit.
  for (const char* usage : {"battle", "battle --chapter 101 --fps 0", "battle --chapter 101 --events some",
                            "battle --chapter 101 --max-seconds -1"}) {
    EXPECT_EQ(Korvel(usage).exitCode, 2) << usage;
  }
  const Korvel::Testing::ToolRun missing = Korvel("battle --chapter 999");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("korvel battle: no CheckpointDefine row with id 999"));
  const Korvel::Testing::ToolRun nowhere = Korvel("battle --chapter 101 --content /no/such/root");
  EXPECT_EQ(nowhere.exitCode, 1);
  EXPECT_THAT(nowhere.err, HasSubstr("content root not found"));
}

TEST_F(BattleCommandTest, EveryDemoPlanEndsAsItsFileExpects) {
  std::vector<std::filesystem::path> plans;
  for (const auto& entry : std::filesystem::directory_iterator(kPlans)) {
    // Only files with "plan" in their name are played; others may lie in the directory.
    if (entry.path().filename().string().find("plan") != std::string::npos) plans.push_back(entry.path());
  }
  // Directory iteration has no fixed order, so sorting keeps the order of runs and failures the
  // same on each machine.
  std::sort(plans.begin(), plans.end());
  // The kinds of outcome seen for each chapter. Anything but "won" is folded into "not won", so a
  // plan that gives up or runs out of time counts as a losing one.
  std::map<int, std::set<std::string>> results;
  for (const std::filesystem::path& file : plans) {
    SCOPED_TRACE(file.filename().string());
    const Json plan = Json::parse(Korvel::Testing::ReadText(file));
    const int chapter = plan["chapter"].get<int>();
    const Json report = Battle("--chapter " + std::to_string(chapter) + " --plan '" + file.string() + "' --events none");
    // The expected result comes from the plan file itself, so a new plan needs no change here.
    EXPECT_EQ(report["result"], plan["expect"]);
    EXPECT_EQ(report["player"]["mode"], "plan");
    results[chapter].insert(report["result"].get<std::string>() == "won" ? "won" : "not won");
  }
  for (const int chapter : {101, 102, 103, 104, 105}) {
    // A chapter without plans gets an empty set from operator[] and fails here, so adding a
    // chapter to the list calls for plans of both kinds.
    EXPECT_EQ(results[chapter], (std::set<std::string>{"won", "not won"})) << "a winning and a losing plan for " << chapter;
  }
}

// Covers battles with a player's actions, which the digest for chapter 102 does not. The results
// are checked first, so a failure tells a changed outcome from a changed detail.
TEST_F(BattleCommandTest, AWonAndALostBattleGiveTheirCheckedInDigests) {
  const Json won = Battle("--chapter 101 --seed 7 --plan '" + (kPlans / "chapter101-win.plan.json").string() + "'");
  EXPECT_EQ(won["result"], "won");
  EXPECT_EQ(won["digest"], kGoldenWonDigest);
  const Json lost = Battle("--chapter 101 --seed 7 --plan '" + (kPlans / "chapter101-lose.plan.json").string() + "'");
  EXPECT_EQ(lost["result"], "lost");
  EXPECT_EQ(lost["digest"], kGoldenLostDigest);
  // The same plan at another frame rate: the same battle.
  EXPECT_EQ(Battle("--chapter 101 --seed 7 --fps 24 --plan '" + (kPlans / "chapter101-win.plan.json").string() + "'")["digest"],
            kGoldenWonDigest);
}

TEST_F(BattleCommandTest, ThePlanIsPlayedThroughThePlacementRulesAndTheReportCountsEachTower) {
  const std::filesystem::path plan = scratch / "plan.json";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // tool reads it. Of the nine actions, the second to fifth and the seventh are refused. The first
  // two share a frame and a cell, so they also show that actions of one frame run in list order.
  std::ofstream(plan) << R"({"actions": [
    {"frame": 1, "do": "place", "tower": 1, "level": 1, "cell": [6, 2], "id": 7},
    {"frame": 1, "do": "place", "tower": 1, "level": 1, "cell": [6, 2]},
    {"frame": 2, "do": "place", "tower": 1, "level": 1, "cell": [2, 1]},
    {"frame": 3, "do": "place", "tower": 4, "level": 3, "cell": [4, 4]},
    {"frame": 4, "do": "place", "tower": 99, "cell": [4, 4]},
    {"frame": 5, "do": "card", "tower": 30},
    {"frame": 6, "do": "remove", "cell": [1, 7]},
    {"frame": 600, "do": "remove", "cell": [6, 2]},
    {"frame": 601, "do": "giveUp"}]})";
  const Json report = Battle("--chapter 101 --gold 250 --plan '" + plan.string() + "'");
  EXPECT_EQ(report["result"], "gaveUp");
  std::vector<std::string> refusals;
  for (const Json& event : report["events"]) {
    // Refusals are collected in event order, so the list below checks which action failed as well
    // as why.
    if (event["type"] == "towerRefused" || event["type"] == "actionRefused") refusals.push_back(event["reason"]);
  }
  EXPECT_EQ(refusals, (std::vector<std::string>{"occupied", "not buildable", "not enough gold", "no such tower",
                                                "no tower there"}));
  // Refused placements and the card add no row, while a tower that was removed keeps its own.
  ASSERT_EQ(report["towers"].size(), 1u);
  const Json& tower = report["towers"][0];
  // The id 7 of the plan's action ends up in the name.
  EXPECT_EQ(tower["name"], "tower7");
  EXPECT_EQ(tower["cell"], Json::parse("[6, 2]"));
  EXPECT_EQ(tower["placedFrame"], 1) << "the first logic frame it stands in";
  EXPECT_EQ(tower["removedFrame"], 600) << "the first logic frame without it";
  EXPECT_GT(tower["shots"].get<int>(), 0);
  EXPECT_GT(tower["damage"].get<double>(), 0);
  EXPECT_EQ(report["player"], Json::parse(R"({"mode": "plan", "gold": 250, "spent": 60})")) << "40 refunded, 60 for the card";
  // Every enemy is accounted for, and what the towers dealt is what the enemies took.
  double dealt = 0, taken = 0;
  for (const Json& hit : report["events"]) {
    // A hit without an enemy has nobody to be charged to, so it is left out of the sum.
    if (hit["type"] == "hit" && !hit["enemy"].is_null()) dealt += hit["dealt"].get<double>();
  }
  for (const Json& enemy : report["enemies"]) taken += enemy["damageTaken"].get<double>();
  // The two sums add the same damage in different groupings, so rounding may part them slightly
  // and exact equality would be too strict.
  EXPECT_NEAR(dealt, taken, 1e-3);
}

TEST_F(BattleCommandTest, TheAutomaticPlayerWinsTheEasyChapterTheSameWayEveryTime) {
  const Json first = Battle("--chapter 101 --auto --events none");
  EXPECT_EQ(first["result"], "won");
  EXPECT_GE(first["towers"].size(), 4u);
  EXPECT_EQ(Battle("--chapter 101 --auto --events none --fps 30")["digest"], first["digest"]);
  EXPECT_EQ(first["towers"][0]["placedFrame"], 1) << "bought before the first frame";
  // With no gold at the start the first tower has to come later than in the run above, which shows
  // that the automatic player keeps trying after the battle has begun.
  const Json broke = Battle("--chapter 101 --auto --gold 0 --events none");
  ASSERT_FALSE(broke["towers"].empty());
  EXPECT_GT(broke["towers"][0]["placedFrame"].get<int>(), 1) << "it waits for gold from the first arrivals";
}

// A sound the tables name but the catalog lacks fails without a word at each play, so the
// demo's battles would be silent where they mean to be heard.
TEST(DemoContentTest, EverySoundTheBattleTablesNameHasAClipInTheCatalog) {
  const std::filesystem::path demo = std::filesystem::path(KORVEL_TEST_SOURCE_DIR) / "content" / "demo";
  std::set<std::string> clips;  // addresses and names, as a load by key finds them
  for (const auto& file : std::filesystem::directory_iterator(demo / "assets")) {
    // Files without audio clips give an empty object. The value is kept in a variable because
    // items() refers to it throughout the loop.
    const Json audio = Json::parse(std::ifstream(file.path())).value("audioClips", Json::object());
    for (const auto& [address, clip] : audio.items()) {
      clips.insert(address);
      if (clip.contains("name")) clips.insert(clip["name"].get<std::string>());
    }
  }
  std::set<std::string> named;
  // A std::function, so that the lambda can call itself by name. It walks objects and arrays
  // alike, since items() gives array elements their index as key, and so finds sounds at whatever
  // depth a row nests them.
  std::function<void(const Json&)> collect = [&](const Json& value) {
    for (const auto& [key, member] : value.items()) {
      // An empty string names no clip and is not looked up.
      if (member.is_string() && key.starts_with("Sound") && !member.get<std::string>().empty()) {
        named.insert(member.get<std::string>());
      } else if (member.is_structured()) {
        collect(member);
      }
    }
  };
  for (const char* table : {"battle_towers.json", "battle_monsters.json", "battle_field.json"}) {
    collect(Json::parse(std::ifstream(demo / "tables" / table)));
  }
  // Without this, a renamed column would leave the set empty and the loop below would pass without
  // checking anything.
  ASSERT_FALSE(named.empty());
  for (const std::string& sound : named) EXPECT_TRUE(clips.contains(sound)) << sound;
}

TEST_F(BattleCommandTest, APlanNamesTheChapterWhenTheCommandDoesNot) {
  // Holds the quoted path and the option after it, so it has to follow --plan directly.
  const std::string plan = "'" + (kPlans / "chapter102-win.plan.json").string() + "' --events none";
  const Json report = Battle("--plan " + plan);
  EXPECT_EQ(report["chapter"], 102);
  EXPECT_EQ(report["digest"], Battle("--chapter 102 --plan " + plan)["digest"]);
  // --chapter wins over the plan's, with a warning: a designer may try a plan elsewhere.
  const Korvel::Testing::ToolRun elsewhere = Korvel("battle --chapter 101 --plan " + plan);
  EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
  EXPECT_THAT(elsewhere.err, HasSubstr("is made for chapter 102; playing chapter 101"));
  const std::filesystem::path unnamed = scratch / "unnamed.json";
  // A valid plan that names no chapter: with none on the command line either, the command cannot
  // know what to play and treats it as bad usage.
  std::ofstream(unnamed) << R"({"actions": []})";
  const Korvel::Testing::ToolRun missing = Korvel("battle --plan '" + unnamed.string() + "'");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_THAT(missing.err, HasSubstr("--chapter is required"));
}

TEST_F(BattleCommandTest, APlanThatIsNotAPlanFailsTheCommand) {
  const std::filesystem::path plan = scratch / "bad.json";
  // Valid JSON with an unknown action. The message counts actions from 1, so the first entry is
  // action 1.
  std::ofstream(plan) << R"({"actions": [{"frame": 1, "do": "fly"}]})";
  const Korvel::Testing::ToolRun run = Korvel("battle --chapter 101 --plan '" + plan.string() + "'");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("plan action 1: unknown \"do\": fly"));
  // A plan file that does not exist is a usage error, 2, unlike one that is read and found wrong,
  // 1.
  EXPECT_EQ(Korvel("battle --chapter 101 --plan /no/such/plan.json").exitCode, 2);
}

TEST_F(BattleCommandTest, SeedsGiveOneLinePerSeedWhateverTheNumberOfJobs) {
  const std::string plan = " --plan '" + (kPlans / "chapter101-win.plan.json").string() + "'";
  const Korvel::Testing::ToolRun one = Korvel("battle --chapter 101 --seeds 3..7 --jobs 1" + plan);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const Korvel::Testing::ToolRun four = Korvel("battle --chapter 101 --seeds 3..7 --jobs 4" + plan);
  ASSERT_EQ(four.exitCode, 0) << four.err;
  // The whole output must match, so lines come in seed order whichever job finishes first.
  EXPECT_EQ(four.out, one.out);
  std::vector<Json> lines;
  std::istringstream text(one.out);
  for (std::string line; std::getline(text, line);) lines.push_back(Json::parse(line));
  // The range includes both ends: seeds 3 to 7 give five lines, and a summary line follows.
  ASSERT_EQ(lines.size(), 6u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(lines[i]["seed"], 3 + i);
    EXPECT_THAT(Keys(lines[i]), ElementsAre("seed", "result", "logicFrames", "CrystalBlood", "KillGoldTotal", "digest"));
  }
  // Index 4 is seed 3 + 4 = 7, the same battle run on its own.
  EXPECT_EQ(lines[4]["digest"], Battle("--chapter 101 --seed 7 --events none" + plan)["digest"]) << "a line is the battle";
  EXPECT_EQ(lines[5]["seeds"], 5);
  // The plan wins with each of the five seeds, so the rate is exactly 1 and needs no tolerance.
  EXPECT_EQ(lines[5]["winRate"], 1.0);
  EXPECT_TRUE(lines[5].contains("meanCrystalBlood") && lines[5].contains("worstCrystalBlood") &&
              lines[5].contains("meanLogicFrames"));
  // In turn: a single number instead of a range, a range that runs backwards, no jobs, and ends
  // that are not numbers.
  for (const char* usage : {"battle --chapter 101 --seeds 5", "battle --chapter 101 --seeds 9..2",
                            "battle --chapter 101 --seeds 1..2 --jobs 0", "battle --chapter 101 --seeds a..b"}) {
    EXPECT_EQ(Korvel(usage).exitCode, 2) << usage;
  }
  const Korvel::Testing::ToolRun broken = Korvel("battle --chapter 999 --seeds 1..2 --jobs 2");
  EXPECT_EQ(broken.exitCode, 1);
  // With --seeds the error is looked for in the standard output, where the lines of the seeds go,
  // and not in the error stream as for a single battle.
  EXPECT_THAT(broken.out, HasSubstr("no CheckpointDefine row with id 999"));
}

}  // namespace
