// The demo content launched end to end as a user would: `korvel serve` serves the demo content
// root as update server, version service and analytics endpoint, and `korvel launch` takes the
// demo from its launch scene to "main".Start, then quits through main.Quit.
#include <gmock/gmock.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/process.h"
#include "support/scratch_directory.h"

namespace Korvel::Testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

std::string DemoContentRoot() {
  const char* binaryDir = std::getenv("KORVEL_BINARY_DIR");
  return std::string(binaryDir ? binaryDir : KORVEL_TEST_BINARY_DIR) + "/content/demo";
}

// The positions of `steps` in `log`, in order; fails when one is missing or out of order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& steps) {
  std::size_t at = 0;
  for (const std::string& step : steps) {
    const auto found = log.find(" " + step + "\n", at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
    at = found + step.size();
  }
}

TEST(DemoLaunchTest, TheDemoLaunchesThroughKorvelServeToMainStart) {
  ScratchDirectory scratch{"korvel-demo-launch"};
  const auto analyticsFile = scratch / "analytics.jsonl";
  Process serve(KorvelBinary(), {"serve", "--root", DemoContentRoot(), "--analytics-file", analyticsFile.string()});
  ASSERT_TRUE(serve.WaitForErr("serve: listening on", 10s)) << serve.Err();
  std::smatch match;
  const std::string serveLog = serve.Err();
  ASSERT_TRUE(std::regex_search(serveLog, match, std::regex("listening on (http://127\\.0\\.0\\.1:(\\d+))/")));
  const std::string base = match[1];
  const std::string address = "127.0.0.1:" + std::string(match[2]);

  Process launch(KorvelBinary(), {"launch", "--data", (scratch / "data").string(), "--api-url", base,
                                  "--content-url", base + "/", "--analytics", address});
  ASSERT_EQ(launch.Wait(60s), 0) << launch.Err();
  const std::string log = launch.Err();
  ExpectInOrder(log, {"LoadMainSceneStart", "SetupLocalization", "CheckAppVersion", "ExtractPackage",
                      "UpdatePackage", "UpdatePackageSucc", "LocalizationReload", "CreateLuaLoader", "Bootstrap",
                      "UnloadLaunchSceneStart", "UnloadLaunchSceneFinish"});
  EXPECT_THAT(log, HasSubstr("main: Start (content 1.0.15, locale en)"));
  ExpectInOrder(log, {"UnloadLaunchSceneFinish", "GameAppQuit", "NotifyQuitLua"});
  EXPECT_THAT(log, HasSubstr("main: Quit"));
  EXPECT_THAT(log, Not(HasSubstr("[error]")));

  // The server answered the version check, served the manifest, and stored the analytics.
  serve.Signal(SIGTERM);
  ASSERT_EQ(serve.Wait(10s), 0);
  EXPECT_THAT(serve.Err(), HasSubstr("POST /check_version.php 200"));
  EXPECT_THAT(serve.Err(), HasSubstr("GET /Packages.manifest 200"));
  std::ifstream stored(analyticsFile);
  const std::string batches((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_THAT(batches, HasSubstr(R"("event":"app_start")"));
  EXPECT_THAT(batches, HasSubstr(R"("user_channel":"测试")"));
  EXPECT_THAT(batches, HasSubstr(R"("event":"game_start")")) << "tracked by main.Start, after the launch scene is gone";
}

}  // namespace
}  // namespace Korvel::Testing
