// GameLauncher: the stages and their tracking lines in order, both strand orders, the version
// check and the force-update panel, package mode off, failed stages, the locale choice, and a
// restart that installs nothing twice.
#include "core/launch/game_launcher.h"

#include "core/coroutine_runner.h"
#include "engine/font.h"
#include "engine/scene_manager.h"
#include "launch_test_support.h"
#include "lua/lua_manager.h"

namespace Korvel::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST_F(LaunchTest, ANormalLaunchRunsEveryStageAndStartsMainOnceTheLaunchSceneIsGone) {
  Launch();
  // The main scene loads alongside the other stages, so the place of LoadMainSceneSucc depends on
  // how long that load takes. Here it ends early, and Bootstrap follows CreateLuaLoader.
  EXPECT_THAT(Steps(), ElementsAre("LoadMainSceneStart", "SetupLocalization", "CheckAppVersion", "LoadMainSceneSucc",
                                   "ExtractPackage", "UpdatePackage", "UpdatePackageSucc", "LocalizationReload",
                                   "CreateLuaLoader", "Bootstrap", "UnloadLaunchSceneStart",
                                   "UnloadLaunchSceneFinish", "main.Start Hello"));
  // Main is the only scene left, so the launch scene was really unloaded and not just left behind.
  ASSERT_EQ(Engine::SceneManager::SceneCount(), 1u);
  EXPECT_EQ(Engine::SceneManager::GetSceneAt(0).Name(), "Main");
  EXPECT_EQ(Engine::Runtime::TargetFrameRate(), 60);
  EXPECT_TRUE(fs::exists(data / "Packages.manifest"));
  // The manifest stays in the data directory after an install, while the lock must be gone by the
  // end of the launch.
  EXPECT_FALSE(fs::exists(data / "Packages.lock"));
  EXPECT_EQ(Locale::Localization::LocaleCode(), "en");
  EXPECT_THAT(AllTexts(), Contains(HasSubstr("CheckAppVersion " + server->BaseUrl() + "/check_version.php")));
  // An empty object is the service's answer when no update is forced, and the launch goes on.
  EXPECT_THAT(AllTexts(), Contains(HasSubstr("CheckAppVersion: {}")));
  EXPECT_THAT(AllTexts(), Contains(HasSubstr("serve: POST /check_version.php 200")));
  EXPECT_THAT(AllTexts(), Contains(HasSubstr("Unpacking"))) << "the extraction's tip, localized";
  EXPECT_THAT(Texts(Engine::ConsoleEntryKind::Error), IsEmpty());
}

TEST_F(LaunchTest, AMainSceneSlowerThanTheStagesRunsBootstrapFromItsCompletion) {
  // 200 frames outlast the other stages, so CreateLuaLoader comes before LoadMainSceneSucc.
  // Bootstrap has to wait for both, whichever comes last.
  Engine::AssetLoader::Main().SetSceneLoadFrames(200);
  Launch();
  EXPECT_THAT(Steps(), ElementsAre("LoadMainSceneStart", "SetupLocalization", "CheckAppVersion", "ExtractPackage",
                                   "UpdatePackage", "UpdatePackageSucc", "LocalizationReload", "CreateLuaLoader",
                                   "LoadMainSceneSucc", "Bootstrap", "UnloadLaunchSceneStart",
                                   "UnloadLaunchSceneFinish", "main.Start Hello"));
}

// What the version service answers, and what the launch does about it.
struct VersionCase {
  const char* name;
  const char* forceUpdateUrl;  // nullptr: the service answers {}
  const char* fault;           // nullptr: none
  bool serviceDown;
  // True when the launch must halt at the version check with the panel showing; false when it must
  // reach main.Start.
  bool stops;
  const char* opened;  // the address the panel's button opens; nullptr: none
};
// Named in the test listing by its case name.
inline void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

// Uses the launch fixture with one VersionCase per run, so each answer of the service is tried in
// a fresh fixture.
class VersionCheckTest : public LaunchTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheckTest, OnlyAnUpdateUrlStopsTheLaunch) {
  const VersionCase& c = GetParam();
  Serve::ContentServerOptions options;
  if (c.forceUpdateUrl) options.forceUpdateUrl = c.forceUpdateUrl;
  if (c.fault) options.faults.push_back(Serve::Fault::Parse(c.fault));
  StartServer(options);
  // The address is read after StartServer, since it belongs to the server just started. For
  // serviceDown it points to port 1 instead, where no server of this test listens.
  Package::PackageConfig::ApiUrl = c.serviceDown ? "http://127.0.0.1:1" : server->BaseUrl();
  WriteContent(builtin, "1.0.15", "Hello");
  Launch();

  const auto panel = Engine::SceneObject::Find("ForceUpdatePanel");
  if (!c.stops) {
    // Also the outcome for an answer that is not usable JSON and for a service that cannot be
    // reached: a failed check does not block the player.
    EXPECT_EQ(Steps().back(), "main.Start Hello");
    EXPECT_THAT(Engine::Platform::OpenedUrls(), IsEmpty());
    return;
  }
  // LoadMainSceneSucc still appears because the scene load does not wait for the version check,
  // but ExtractPackage and the later stages must not.
  EXPECT_THAT(Steps(), ElementsAre("LoadMainSceneStart", "SetupLocalization", "CheckAppVersion", "LoadMainSceneSucc"))
      << "nothing after the version check but the main scene's own strand";
  EXPECT_THAT(AllTexts(), Contains(HasSubstr("CheckAppVersion: {\"updateUrl\":")));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->ActiveSelf());
  // Showing the panel does not quit; the click on its button does.
  EXPECT_FALSE(Engine::Platform::QuitRequested());
  EXPECT_TRUE(Engine::SceneObject::Find("ForceUpdatePanel/Button")->GetComponent<Engine::Button>()->Click());
  EXPECT_TRUE(Engine::Platform::QuitRequested());
  // The file address still shows the panel and still quits on the click, but it must not be
  // opened.
  if (c.opened) EXPECT_THAT(Engine::Platform::OpenedUrls(), ElementsAre(c.opened));
  else EXPECT_THAT(Engine::Platform::OpenedUrls(), IsEmpty());
}

// In the last row the first two requests are dropped, so the update address is seen only if the
// check tries at least a third time. The case names become parts of the test names, so they must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, VersionCheckTest,
    ::testing::Values(
        VersionCase{"noUpdateUrl", nullptr, nullptr, false, false, nullptr},
        VersionCase{"updateUrl", "https://store.korvel.example/app", nullptr, false, true, "https://store.korvel.example/app"},
        VersionCase{"updateUrlNotWeb", "file:///etc/passwd", nullptr, false, true, nullptr},
        VersionCase{"notJson", nullptr, "oversize=64,path=/check_version.php", false, false, nullptr},
        VersionCase{"unreachable", nullptr, nullptr, true, false, nullptr},
        VersionCase{"failsTwiceThenAnswers", "https://store.korvel.example/app", "drop,path=/check_version.php,times=2",
                    false, true, "https://store.korvel.example/app"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, WithPackageModeOffNothingIsExtractedAndScriptsAreLooseFiles) {
  Package::PackageConfig::EnablePackageMode = false;
  // With nothing extracted to the data directory, the built-in packages are the ones to read, and
  // the locale texts come from them.
  Package::PackageLoader::SetPackageRoot(builtin / "Packages");
  fs::create_directories(scratch / "loose" / "Scripts");
  std::ofstream(scratch / "loose" / "Scripts" / "main.lua")
      << R"(return { Start = function() Korvel.Log.Info("main.Start loose") end })";
  // The working directory belongs to the whole process. It is moved to the folder that holds
  // Scripts/main.lua, so that the loose script is the one that runs.
  fs::current_path(scratch / "loose");
  Launch("main.Start loose");
  // ExtractPackage, UpdatePackage and UpdatePackageSucc are missing from the usual steps, while
  // the version check still runs.
  EXPECT_THAT(Steps(), ElementsAre("LoadMainSceneStart", "SetupLocalization", "CheckAppVersion", "LoadMainSceneSucc",
                                   "LocalizationReload", "CreateLuaLoader", "Bootstrap", "UnloadLaunchSceneStart",
                                   "UnloadLaunchSceneFinish", "main.Start loose"));
  EXPECT_FALSE(fs::exists(data / "Packages"));
  EXPECT_EQ(Locale::Localization::LocaleCode(), "en") << "the locale comes from the built-in packages";
}

TEST_F(LaunchTest, AFailedUpdateEndsTheLaunchWithTheLaunchSceneInPlace) {
  Serve::ContentServerOptions options;
  // Only the manifest request is dropped, so the version check before it still gets its answer.
  options.faults.push_back(Serve::Fault::Parse("drop,path=/Packages.manifest"));
  StartServer(options);
  Package::PackageConfig::ApiUrl = server->BaseUrl();
  WriteContent(builtin, "1.0.15", "Hello");
  Launch("UpdatePackageFail");
  // No step has this name, so the run goes on to its limit and gives any wrongly started later
  // stage time to show up.
  RunUntil("never");
  EXPECT_EQ(Steps().back(), "UpdatePackageFail");
  EXPECT_THAT(Texts(Engine::ConsoleEntryKind::Error), Contains(HasSubstr("UpdatePackage Failed")));
  EXPECT_TRUE(Engine::SceneManager::GetSceneByName("Launch"));
}

TEST_F(LaunchTest, AMainSceneThatFailsToLoadNeverBootstraps) {
  std::string catalog = kLaunchCatalog;
  const std::string main = R"("MainScene": "Scenes/Main")";
  // Points the launcher at a scene that the catalog does not have. If kLaunchCatalog no longer
  // holds the exact text, find returns npos and replace throws, so the test cannot pass by
  // accident.
  catalog.replace(catalog.find(main), main.size(), R"("MainScene": "Scenes/None")");
  std::ofstream(builtin / "assets" / "catalog.json") << catalog;
  // Set again after the file is rewritten, so that the loader works from the changed catalog.
  Engine::AssetLoader::Main().SetContentRoot(builtin);
  // The other stages do not depend on the main scene and still get as far as CreateLuaLoader;
  // Bootstrap needs both.
  Launch("CreateLuaLoader");
  RunUntil("never");
  EXPECT_THAT(Steps(), Contains("LoadMainSceneFail"));
  EXPECT_THAT(Steps(), Not(Contains("Bootstrap")));
  EXPECT_THAT(Texts(Engine::ConsoleEntryKind::Error), Contains(HasSubstr("Load main scene failed: ")));
}

TEST_F(LaunchTest, ASavedLocaleIsUsedOnlyWhenTheGameOffersIt) {
  // "fr" is offered and gives Bonjour; "de" is not, so the launch falls back to "en" and Hello.
  for (const auto& [saved, used] : std::vector<std::pair<std::string, std::string>>{{"fr", "fr"}, {"de", "en"}}) {
    SCOPED_TRACE(saved);
    Engine::Preferences::SetString("LocaleCode", saved);
    // The locale and the console outlive a launch, so both are cleared; otherwise the second pass
    // could see the results of the first.
    Locale::Localization::Clear();
    Engine::Console::ClearEntries();
    Launch();
    EXPECT_EQ(Locale::Localization::LocaleCode(), used);
    EXPECT_EQ(Steps().back(), used == "fr" ? "main.Start Bonjour" : "main.Start Hello");
    Engine::AssetLoader::Main().LoadSceneAsync("Scenes/Main");
    runtime.Step();
  }
}

TEST_F(LaunchTest, ARestartResetsTheSystemAndLaunchesAgainWithoutInstallingTwice) {
  Launch();
  auto app = GameApp::Instance();
  ASSERT_TRUE(app);
  EXPECT_EQ(app->OnRestart.Count(), 1u);
  EXPECT_EQ(app->OnQuit.Count(), 1u);
  // A global planted as a marker: it must be gone after the restart, which shows that the Lua
  // state was replaced or emptied.
  LuaManager::Instance()->LuaEnv()->DoString("leftover = 1", "test");
  const auto tracker = AnalyticsMgr::Instance;
  ASSERT_TRUE(tracker) << "the tracker outlives the launch scene";
  Engine::Console::ClearEntries();

  app->Restart();
  RunUntil("main.Start Hello");
  // The running scripts are told to quit before the first stage starts again, so main.Quit comes
  // ahead of LoadMainSceneStart. After that the steps match those of a first launch.
  EXPECT_THAT(Steps(), ElementsAre("GameAppRestart", "NotifyQuitLua", "main.Quit", "LoadMainSceneStart",
                                   "SetupLocalization", "CheckAppVersion", "LoadMainSceneSucc", "ExtractPackage",
                                   "UpdatePackage", "UpdatePackageSucc", "LocalizationReload", "CreateLuaLoader",
                                   "Bootstrap", "UnloadLaunchSceneStart", "UnloadLaunchSceneFinish",
                                   "main.Start Hello"));
  EXPECT_EQ(app->OnRestart.Count(), 1u) << "Bootstrap subscribes once per process";
  EXPECT_EQ(AnalyticsMgr::Instance, tracker) << "the reloaded scene's copy gave way to the running tracker";
  EXPECT_THAT(Texts(Engine::ConsoleEntryKind::Warning),
              Contains(HasSubstr("Korvel.AnalyticsTracker (Singleton) already exists")));
  EXPECT_EQ(app->OnQuit.Count(), 1u);
  EXPECT_EQ(LuaManager::Instance()->LuaEnv()->Global().Get<std::optional<int>>("leftover"), std::nullopt)
      << "the Lua environment was reset";

  Engine::Font font{"Regular", 96, 512, 256};
  // Raised by hand after two launches. Exactly one line may be logged for it; a second would mean
  // that the restart subscribed the font listener again.
  Engine::Font::NotifyTextureRebuilt(font);
  const auto texts = AllTexts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
              return text.find("font Regular, chars 96, texture 512 x 256") != std::string::npos;
            }),
            1);

  Engine::Console::ClearEntries();
  runtime.Quit();
  // One NotifyQuitLua and one main.Quit, although the launch ran twice: the quit handler was not
  // added a second time.
  EXPECT_THAT(Steps(), ElementsAre("GameAppQuit", "NotifyQuitLua", "main.Quit"));
}

TEST_F(LaunchTest, LaunchScreenTipsAreLoggedAsTheyArrive) {
  auto launcher = Engine::SceneObject::Create("Launcher")->AddComponent<GameLauncher>();
  // The flag picks the kind of entry: false gives a plain log line, true an error.
  Package::PackageNotify::ChangeTips("Downloading", false);
  Package::PackageNotify::ChangeTips("Download failed", true);
  // Disabling the component ends its listening. The next tip is sent as an error, so the check for
  // exactly one error below would catch it if it were still heard.
  launcher->SetEnabled(false);
  Package::PackageNotify::ChangeTips("not heard", true);
  EXPECT_THAT(Texts(Engine::ConsoleEntryKind::Log), Contains(HasSubstr("Downloading")));
  EXPECT_THAT(Texts(Engine::ConsoleEntryKind::Error), ElementsAre(HasSubstr("Download failed")));
}

}  // namespace
}  // namespace Korvel::Testing
