// korvel run end to end: the real program with its embedded content server and game server on
// loopback, on the build's demo content — every launch stage in order, the content version
// moved up by the update, the battle's digest equal to korvel battle's for the same chapter,
// seed and plan, and the server's verdict "verified"; a tampered claim is "rejected"; a second
// run on the same data directory extracts and downloads nothing; a restart after the login
// launches again and ends in the same summary; a connection the server drops is resumed; a
// script error ends the run with exit 1 and its message; a stop signal quits the game and
// leaves no temporary data directory.
#include <gmock/gmock.h>

#include <csignal>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/korvel_tool.h"
#include "support/process.h"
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

  // The digest korvel battle gives the same battle (the game's report, like the server's
  // replay, leaves the event list out).
  std::string BattleDigest(int chapter, int seed, const std::string& player = "") {
    const ToolRun battle = RunKorvel("battle --events none --chapter " + std::to_string(chapter) + " --seed " +
                                         std::to_string(seed) + " " + player + " --report battle.json",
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
  // Without a plan the automatic player plays.
  EXPECT_EQ(battle["digest"].get<std::string>(), BattleDigest(battle["chapter"].get<int>(), 3, "--auto"));
  EXPECT_GT(battle["logicFrames"].get<int>(), 0);
  EXPECT_GT(battle["speed"].get<double>(), 0);
  EXPECT_EQ(summary["verdict"]["verdict"], "verified");

  // The same summary for a reader on standard output; the updated content's news in the log.
  EXPECT_THAT(run.out, HasSubstr("content: 1.0.15 -> 1.0.16"));
  EXPECT_THAT(run.out, HasSubstr("digest " + battle["digest"].get<std::string>()));
  EXPECT_THAT(run.err, HasSubstr("main: news: "));
  EXPECT_THAT(run.err, HasSubstr("main: Quit"));
}

TEST_F(KorvelRunTest, ATamperedClaimIsRejectedNamingTheField) {
  struct Case {
    const char* tamper;
    const char* reason;
  };
  for (const Case& c : {Case{"gold", "gold "}, Case{"digest", "digest 0000"}}) {
    // Without a player the game's digest is the one the server's replay gives.
    const Json summary = Run(std::string("--idle --tamper ") + c.tamper);
    ASSERT_FALSE(summary.empty()) << c.tamper;
    EXPECT_EQ(summary["verdict"]["verdict"], "rejected") << c.tamper;
    EXPECT_THAT(summary["verdict"]["reason"].get<std::string>(), ::testing::StartsWith(c.reason)) << c.tamper;
    // The server's own digest is the honest one.
    EXPECT_EQ(summary["verdict"]["serverDigest"], summary["battle"]["digest"]) << c.tamper;
  }
}

TEST_F(KorvelRunTest, ARestartAfterTheLoginLaunchesAgainAndEndsInTheSameSummary) {
  const Json plain = Run("");
  const Json restarted = Run("--restart-after-login");
  ASSERT_FALSE(restarted.empty());
  ASSERT_EQ(restarted["launches"].size(), 2u);
  EXPECT_EQ(StageNames(restarted["launches"][0]).back(), "GameAppRestart");
  std::vector<std::string> again = StageNames(restarted["launches"][1]);
  // The second launch finds the data directory extracted and up to date.
  EXPECT_THAT(again, ElementsAreArray(kFirstLaunch));
  EXPECT_FALSE(restarted["launches"][1]["extracted"].get<bool>());
  EXPECT_EQ(restarted["content"]["after"], "1.0.16");
  EXPECT_EQ(restarted["launches"][1]["downloadedPackages"], 0);
  EXPECT_GE(restarted["content"]["downloadedPackages"].get<int>(), 1) << "the first launch's download counts";
  EXPECT_EQ(restarted["battle"]["digest"], plain["battle"]["digest"]);
  EXPECT_EQ(restarted["verdict"]["verdict"], "verified");
}

TEST_F(KorvelRunTest, APlanOrTheAutomaticPlayerPlaysAsInKorvelBattleAndIsVerified) {
  const std::string plan = std::string(KORVEL_DEMO_PLANS) + "/chapter102-win.plan.json";
  struct Case {
    int chapter;
    std::string player;
  };
  for (const Case& c : {Case{102, "--plan " + plan}, Case{103, "--auto"}}) {
    const Json summary = Run("--chapter " + std::to_string(c.chapter) + " " + c.player);
    ASSERT_FALSE(summary.empty()) << c.player;
    EXPECT_EQ(summary["battle"]["chapter"], c.chapter) << c.player;
    EXPECT_EQ(summary["battle"]["digest"].get<std::string>(), BattleDigest(c.chapter, 0, c.player)) << c.player;
    // The automatic player's actions go to the server as a plan, which it replays.
    EXPECT_EQ(summary["verdict"]["verdict"], "verified") << c.player << ": " << summary["verdict"].dump();
    // A won battle is paused with bullets in flight; its end does not wait out the settle
    // limit (30 s of frames) for bullets that cannot move.
    const double rendered = summary["battle"]["renderedFrames"].get<double>();
    EXPECT_LT(rendered, summary["battle"]["gameSeconds"].get<double>() * 60 + 600) << c.player;
  }
}

TEST_F(KorvelRunTest, AGameServerThatDropsTheConnectionIsResumedAndTheRunEndsVerified) {
  using namespace std::chrono_literals;
  // A running korvel gameserver that cuts the connection after the first 40 bytes it receives.
  Korvel::Testing::Process server(Korvel::Testing::KorvelBinary(),
                                  {"gameserver", "--demo", "--port", "0", "--drop-after", "40"});
  ASSERT_TRUE(server.WaitForErr("gameserver: listening on", 10s)) << server.Err();
  std::smatch port;
  const std::string log = server.Err();
  ASSERT_TRUE(std::regex_search(log, port, std::regex("listening on \\S+ port (\\d+)"))) << log;
  ToolRun run;
  const Json summary = Run("--server 127.0.0.1:" + port[1].str(), &run);
  ASSERT_FALSE(summary.empty());
  EXPECT_THAT(run.err, HasSubstr("net: connection lost, resuming"));
  EXPECT_EQ(summary["verdict"]["verdict"], "verified");
  server.Signal(SIGTERM);
  server.Wait(5s);
}

TEST_F(KorvelRunTest, AStopSignalQuitsTheGameAndRemovesItsTemporaryDataDirectory) {
  using namespace std::chrono_literals;
  Korvel::Testing::Process run(Korvel::Testing::KorvelBinary(), {"run", "--realtime", "--offline"});
  ASSERT_TRUE(run.WaitForErr("main: Start", 20s)) << run.Err();
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(10s), 1);
  const std::string log = run.Err();
  EXPECT_THAT(log, HasSubstr("korvel run: stopped by signal 2 before the game quit"));
  EXPECT_THAT(log, HasSubstr("main: Quit"));
  std::smatch data;
  ASSERT_TRUE(std::regex_search(log, data, std::regex("run: data directory (\\S+)"))) << log;
  EXPECT_FALSE(std::filesystem::exists(data[1].str())) << data[1];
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

TEST_F(KorvelRunTest, AFailingScriptAnUnreachableServerOrAGameThatNeverQuitsEndsTheRunWithTheReason) {
  struct Case {
    const char* arguments;
    const char* reason;
  };
  for (const Case& c : {Case{"--chapter 999", "korvel run: the game stopped: "},
                        Case{"--server 127.0.0.1:1", "login failed: the game server cannot be reached"},
                        Case{"--max-game-seconds 30", "korvel run: the game did not quit within 30 s of game time"}}) {
    const ToolRun run = RunKorvel(std::string("run ") + c.arguments, dir_);
    EXPECT_EQ(run.exitCode, 1) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr("main: Quit")) << c.arguments << ": the scripts are told";
    EXPECT_EQ(run.out, "") << c.arguments << ": no summary";
  }
}

TEST_F(KorvelRunTest, BadUsageExitsWithTwo) {
  EXPECT_EQ(RunKorvel("run --plan p.json --auto", dir_).exitCode, 2);
  EXPECT_EQ(RunKorvel("run --tamper silver", dir_).exitCode, 2);
}

}  // namespace
