// The launch's classes from Lua: PackageNotify's events and progress, routine operations that
// hand back their handle, copies that stay inside their directories, and AnalyticsMgr.
#include "launch_test_support.h"
#include "lua/lua_runtime_fixture.h"

namespace Korvel::Testing {
namespace {

using ::testing::HasSubstr;

// LaunchTest is the first base, so the content server and the runtime exist before ScriptCalls is
// constructed and outlive it. The using declaration settles a name that both bases carry, which
// would otherwise be ambiguous in each test.
class LaunchBindingsTest : public LaunchTest, protected ScriptCalls {
 protected:
  using ScriptCalls::Run;  // not the test's own Run
};

TEST_F(LaunchBindingsTest, PackageNotifyRaisesItsEventsInScripts) {
  // Both handlers append to the one global table, so its indices also prove the order: the two
  // tips first, then the progress value.
  Run(R"(
    local notify = Korvel.Package.PackageNotify
    seen = {}
    notify.OnTipsChanged:Add(function(text, isError) seen[#seen + 1] = text .. (isError and "!" or "") end)
    notify.OnProgressChanged:Add(function(value) seen[#seen + 1] = tostring(value) end)
    notify.ChangeTips("Checking", false)
    notify.ChangeTips("Failed", true)
    notify.Progress = 40
    progress = notify.Progress
  )");
  EXPECT_EQ(Global<float>("progress"), 40.0f);
  EXPECT_EQ(Env().Global().Get<LuaBind::LuaTable>("seen").Get<std::string>(1), "Checking");
  EXPECT_EQ(Env().Global().Get<LuaBind::LuaTable>("seen").Get<std::string>(2), "Failed!");
  // Lua prints a whole float as 40.0 and an integer as 40, so this entry shows that the handler
  // receives a float although the script assigned an integer.
  EXPECT_EQ(Env().Global().Get<LuaBind::LuaTable>("seen").Get<std::string>(3), "40.0");
}

TEST_F(LaunchBindingsTest, RoutineOperationsRunOnTheRunnerAndHandBackTheirHandle) {
  // The raw string is closed just to splice in the server's address. The handle is a script global
  // because the second Run below reads it again.
  Run(R"(
    local updater = Korvel.Package.PackageUpdater
    handle = updater.DownloadFile(")" + server->BaseUrl() + R"(/Packages.manifest", 2, function(body) got = body end)
    running = handle.IsRunning
  )");
  EXPECT_TRUE(Global<bool>("running"));
  // Waits at most 200 steps for the callback to set the global. If it stays unset, the loop still
  // ends and the checks below fail instead of hanging.
  for (int i = 0; i < 200 && !Env().Global().Has("got"); ++i) {
    runtime.Step();
    Engine::WebRequest::SleepWhileTransferring(0.001);
  }
  // Read without a further step, so the handle must already report Done once the body has been
  // delivered.
  Run("status = handle.Status");
  EXPECT_EQ(Global<int>("status"), static_cast<int>(Engine::RoutineStatus::Done));
  EXPECT_THAT(Global<std::string>("got"), HasSubstr("\"PackageHash\""));
}

TEST_F(LaunchBindingsTest, AScriptsCopiesStayInsideTheBuiltInAndDataDirectories) {
  for (const std::string call : {"Korvel.Package.PackageExtractor.ExtractFile('../../etc/passwd')",
                                 "Korvel.Package.PackageExtractor.ExtractFile('/etc/passwd')",
                                 "Korvel.Package.PackageExtractor.CopyFile('/etc/passwd', 'x')",
                                 "Korvel.Package.PackageExtractor.CopyFile('Packages.manifest', '../outside')"}) {
    SCOPED_TRACE(call);
    EXPECT_THAT(ErrorOf(call), HasSubstr("must name a file inside"));
  }
  // The data directory is scratch/data, so '../outside' would have landed here. The refusal must
  // leave no file behind.
  EXPECT_FALSE(fs::exists(scratch / "outside"));
  // The accepted case: a plain relative name is copied from the built-in directory into the data
  // directory.
  Run("Korvel.Package.PackageExtractor.ExtractFile('Packages.manifest')");
  runtime.Step();
  EXPECT_TRUE(fs::exists(data / "Packages.manifest"));
}

TEST_F(LaunchBindingsTest, AnalyticsMgrTakesJsonFromScriptsAndRefusesWhatIsNot) {
  Run(R"(
    local tracker = Engine.SceneObject("Analytics"):AddComponent(Korvel.AnalyticsTracker)
    tracker:Init()
    AnalyticsMgr.Instance = tracker
    AnalyticsMgr.TrackEvent("battle_end", '{"level": 3, "card_list": "[1, 2, 5]"}')
    AnalyticsMgr.RefreshUserData("card_list", "[4, 7]")
    AnalyticsMgr.RefreshUserData("gold", 120)
    AnalyticsMgr.AddUserData("gold", 5)
    user = tracker.UserProperties
    queued = tracker.QueuedCount
  )");
  // The text "[4, 7]" is stored as a JSON array, and gold is set to 120 and then raised by 5 to
  // 125.
  EXPECT_EQ(Global<std::string>("user"), R"({"card_list":[4,7],"gold":125})");
  // Matches the four calls above: one event, two refreshes and one addition.
  EXPECT_EQ(Global<int>("queued"), 4);
  // An array given directly is refused; the accepted event above passes its list as text.
  EXPECT_THAT(ErrorOf(R"(AnalyticsMgr.TrackEvent("e", '{"card_list": [1]}'))"), HasSubstr("must be a string"));
  EXPECT_THAT(ErrorOf(R"(AnalyticsMgr.TrackEvent("e", 'nope'))"), HasSubstr("is not valid JSON"));
  Run("up = DynamicProp():GetDynamicSuperProperties().up_time");
  EXPECT_EQ(Global<std::string>("up").size(), 23u);
}

}  // namespace
}  // namespace Korvel::Testing
