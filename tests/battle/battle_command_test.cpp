// `korvel battle` end to end on the demo content root the build produces: every demo chapter
// plays to a result with no towers, the report's digest is the SHA-1 of its canonical bytes,
// a fixed chapter and seed give a checked-in digest, and the frame rate changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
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
constexpr const char* kGoldenDigest = "680ae37bbaed891b69c609fe51a73783bb58ef16";

std::string Sha1Hex(const std::string& text) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return Korvel::ToHex(Korvel::Crypto::ComputeDigest(Korvel::Crypto::DigestAlgorithm::SHA1, bytes));
}

class BattleCommandTest : public ::testing::Test {
 protected:
  Korvel::Testing::ToolRun Korvel(const std::string& arguments) {
    return Korvel::Testing::RunKorvel(arguments, scratch.Path());
  }

  // The report of a run that must succeed.
  Json Battle(const std::string& arguments) {
    const Korvel::Testing::ToolRun run = Korvel("battle " + arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Json report = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << run.out;
    return report;
  }

  const Korvel::Testing::ScratchDirectory scratch{"korvel-battle-command"};
};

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
  // 101, 103: the crystal falls in a later wave; 102: it outlasts all six; 104 has no routes,
  // so its one wave sends nothing and the runner ends it.
  for (const Case& c : {Case{101, "lost", 4}, Case{102, "won", 6}, Case{103, "lost", 5}, Case{104, "won", 1}}) {
    SCOPED_TRACE(c.chapter);
    const Json report = Battle("--chapter " + std::to_string(c.chapter));
    EXPECT_THAT(Keys(report), ElementsAre("chapter", "map", "seed", "result", "logicFrames", "gameSeconds",
                                          "waves", "crystal", "totals", "events", "digest"));
    EXPECT_EQ(report["chapter"], c.chapter);
    EXPECT_EQ(report["result"], c.result);
    ASSERT_EQ(report["waves"].size(), static_cast<std::size_t>(c.waves));
    EXPECT_EQ(report["crystal"]["CrystalBlood"].get<int>() > 0, std::string(c.result) == "won");

    // The counts agree with the events, which come in frame order, and nothing was killed.
    std::map<std::string, int> types;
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
    EXPECT_EQ(types["spawn"], spawned);
    EXPECT_EQ(types["enter"], spawned) << "every spawn became an enemy";
    EXPECT_EQ(types["arrive"], arrived);
    EXPECT_EQ(types["nextWave"], c.waves - 1);
    EXPECT_EQ(types[std::string(c.result) == "won" ? "passGame" : "crystalDestory"], 1);
    EXPECT_LE(frame, report["logicFrames"].get<std::int64_t>());

    Json canonical = report;
    canonical.erase("digest");
    EXPECT_EQ(report["digest"], Sha1Hex(canonical.dump()));
  }
}

TEST_F(BattleCommandTest, AFixedChapterAndSeedGiveTheCheckedInDigest) {
  const Json report = Battle("--chapter 102 --seed 4");
  EXPECT_EQ(report["digest"], kGoldenDigest);
  EXPECT_EQ(report["totals"]["GetItems"], Json::parse(R"({"2002": 1, "6": 1})"));
}

TEST_F(BattleCommandTest, TheFrameRateChangesNothing) {
  for (int chapter : {101, 102, 103}) {
    SCOPED_TRACE(chapter);
    const std::string base = "--chapter " + std::to_string(chapter) + " --seed 11";
    const Json at60 = Battle(base + " --fps 60");
    EXPECT_EQ(Battle(base + " --fps 30")["digest"], at60["digest"]);
    EXPECT_EQ(Battle(base + " --fps 144")["digest"], at60["digest"]);
    EXPECT_NE(Battle("--chapter " + std::to_string(chapter) + " --seed 12")["digest"], at60["digest"])
        << "the seed decides the wave items";
  }
}

TEST_F(BattleCommandTest, ATimeLimitEndsTheRunInItsLogicFrame) {
  const Json report = Battle("--chapter 102 --max-seconds 10 --events none");
  EXPECT_EQ(report["result"], "unfinished");
  EXPECT_EQ(report["logicFrames"], 304) << "the first logic frame at or past 10 s";
  EXPECT_FALSE(report.contains("events"));
  EXPECT_EQ(Battle("--chapter 102 --max-seconds 10 --events none --fps 30")["digest"], report["digest"]);
  EXPECT_EQ(Battle("--chapter 101 --max-seconds 1e12 --events none")["result"], "lost")
      << "a limit past the frame counter's range is no limit";
}

TEST_F(BattleCommandTest, TheReportCanGoToAFile) {
  const std::filesystem::path file = scratch / "report.json";
  const Korvel::Testing::ToolRun run = Korvel("battle --chapter 104 --report '" + file.string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(Json::parse(Korvel::Testing::ReadText(file))["result"], "won");
}

TEST_F(BattleCommandTest, BadUsageAndDataErrorsExitAsTheOtherCommandsDo) {
  const Korvel::Testing::ToolRun help = Korvel("battle --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("--max-seconds"));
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

}  // namespace
