// korvel run end to end: the real program with its embedded content server on loopback, on the
// build's demo content — every launch stage in order, the content version moved up by the
// update, the battle's digest equal to korvel battle's for the same chapter and seed; a second
// run on the same data directory extracts and downloads nothing; a script error ends the run
// with exit 1 and its message.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/korvel_tool.h"
#include "support/scratch_directory.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;
using Korvel::Testing::ReadText;
using Korvel::Testing::RunKorvel;
using Korvel::Testing::ToolRun;

// A first launch's tracking lines, in order, after the analytics start-up.
const std::vector<std::string> kFirstLaunch = {
    "AnalyticsStartup", "LoadMainSceneStart", "SetupLocalization",  "CheckAppVersion",
    "LoadMainSceneSucc", "ExtractPackage",    "UpdatePackage",      "UpdatePackageSucc",
    "LocalizationReload", "CreateLuaLoader",  "Bootstrap",          "UnloadLaunchSceneStart",
    "UnloadLaunchSceneFinish"};

std::vector<std::string> StageNames(const Json& launch) {
  std::vector<std::string> names;
  for (const Json& stage : launch["stages"]) names.push_back(stage["stage"].get<std::string>());
  return names;
}

class KorvelRunTest : public ::testing::Test {
 protected:
  // korvel run with `arguments`; its summary, read from --summary-json.
  Json Run(const std::string& arguments, ToolRun* run = nullptr) {
    const ToolRun result = RunKorvel("run --summary-json summary.json " + arguments, dir_);
    if (run) *run = result;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    if (result.exitCode != 0) return Json::object();
    return Json::parse(ReadText(dir_.Path() / "summary.json"));
  }

  std::string BattleDigest(int chapter, int seed) {
    const ToolRun battle = RunKorvel("battle --events all --chapter " + std::to_string(chapter) + " --seed " +
                                         std::to_string(seed) + " --report battle.json",
                                     dir_);
    EXPECT_EQ(battle.exitCode, 0) << battle.err;
    return Json::parse(ReadText(dir_.Path() / "battle.json"))["digest"].get<std::string>();
  }

  Korvel::Testing::ScratchDirectory dir_{"korvel-run-test"};
};

TEST_F(KorvelRunTest, TheGameLaunchesUpdatesPlaysAndQuitsWithTheSummary) {
  ToolRun run;
  const Json summary = Run("--seed 3", &run);
  ASSERT_FALSE(summary.empty());
  ASSERT_EQ(summary["launches"].size(), 1u);
  const Json& launch = summary["launches"][0];
  EXPECT_THAT(StageNames(launch), ElementsAreArray(kFirstLaunch));
  EXPECT_TRUE(launch["extracted"].get<bool>());
  EXPECT_EQ(summary["content"]["before"], "1.0.15");
  EXPECT_EQ(summary["content"]["after"], "1.0.16");
  EXPECT_GE(summary["content"]["downloadedPackages"].get<int>(), 1);

  const Json& battle = summary["battle"];
  EXPECT_EQ(battle["seed"], 3);
  EXPECT_EQ(battle["digest"].get<std::string>(), BattleDigest(battle["chapter"].get<int>(), 3));
  EXPECT_GT(battle["logicFrames"].get<int>(), 0);
  EXPECT_GT(battle["speed"].get<double>(), 0);

  // The same summary for a reader on standard output; the updated content's news in the log.
  EXPECT_THAT(run.out, HasSubstr("content: 1.0.15 -> 1.0.16"));
  EXPECT_THAT(run.out, HasSubstr("digest " + battle["digest"].get<std::string>()));
  EXPECT_THAT(run.err, HasSubstr("main: news: "));
  EXPECT_THAT(run.err, HasSubstr("main: Quit"));
}

TEST_F(KorvelRunTest, ASecondRunOnTheSameDataDirectoryNeitherExtractsNorDownloads) {
  const std::string data = "--data-dir " + (dir_.Path() / "data").string();
  const Json first = Run(data);
  const Json second = Run(data);
  ASSERT_FALSE(second.empty());
  const Json& launch = second["launches"][0];
  EXPECT_FALSE(launch["extracted"].get<bool>());
  EXPECT_EQ(second["content"]["before"], "1.0.16");
  EXPECT_EQ(second["content"]["after"], "1.0.16");
  EXPECT_EQ(second["content"]["downloadedPackages"], 0);
  EXPECT_EQ(second["battle"]["digest"], first["battle"]["digest"]);
}

TEST_F(KorvelRunTest, AFailingScriptEndsTheRunWithItsMessage) {
  const ToolRun run = RunKorvel("run --chapter 999", dir_);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("korvel run: "));
  EXPECT_THAT(run.err, HasSubstr("999"));
  EXPECT_THAT(run.err, HasSubstr("main: Quit"));
}

TEST_F(KorvelRunTest, BadUsageExitsWithTwo) {
  EXPECT_EQ(RunKorvel("run --plan p.json --auto", dir_).exitCode, 2);
  EXPECT_EQ(RunKorvel("run --tamper silver", dir_).exitCode, 2);
}

}  // namespace
