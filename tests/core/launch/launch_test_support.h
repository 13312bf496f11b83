// Shared pieces of the launch tests: a built-in content root made by the project's writers (a
// catalog with a launch and a main scene, packages holding the "main" module and two locale
// tables), a data directory, the content server as update server and version service, dead
// analytics servers, and the tracking lines the launch writes. Every setting the launch reads
// or changes is put back after each test.
#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analytics/analytics_mgr.h"
#include "core/game_app.h"
#include "core/launch/game_launcher.h"
#include "core/launch/install.h"
#include "engine/asset_loader.h"
#include "engine/console.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "locale/localization.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/package_writer.h"
#include "package/update/package_notify.h"
#include "serve/content_server.h"
#include "support/scratch_directory.h"

namespace Korvel::Testing {

namespace fs = std::filesystem;

inline constexpr const char* kMainModule = R"(
local main = {}
function main.Start() Korvel.Log.Info("main.Start " .. Korvel.Locale.Localization.Get("Greeting")) end
function main.Quit() Korvel.Log.Info("main.Quit") end
return main
)";

inline constexpr const char* kLaunchCatalog = R"({
  "scenes": {
    "Scenes/Launch": { "objects": [
      { "name": "GameApp", "components": [ { "type": "Korvel.GameApp", "fields": { "LaunchScene": "Scenes/Launch" } } ] },
      { "name": "Analytics", "components": [ { "type": "Korvel.AnalyticsTracker" } ] },
      { "name": "ForceUpdatePanel", "active": false,
        "children": [ { "name": "Button", "components": [ { "type": "Engine.Button" } ] } ] },
      { "name": "Launcher", "components": [ { "type": "Korvel.GameLauncher", "fields": {
          "DefaultLanguage": 10, "SupportedLanguageList": [10, 14], "MainScene": "Scenes/Main",
          "ForceUpdatePanel": { "object": "ForceUpdatePanel" },
          "ForceUpdateButton": { "object": "ForceUpdatePanel/Button", "component": "Engine.Button" },
          "Tracker": { "object": "Analytics", "component": "Korvel.AnalyticsTracker" } } } ] }
    ] },
    "Scenes/Main": { "objects": [ { "name": "Main" } ] }
  }
})";

// Every tracking step a launch can write, and the lines of the "main" module above.
inline bool IsTrackingLine(const std::string& text) {
  static const std::vector<std::string> steps = {
      "LoadMainSceneStart", "SetupLocalization", "CheckAppVersion", "ExtractPackage", "UpdatePackage",
      "UpdatePackageSucc", "UpdatePackageFail", "LocalizationReload", "CreateLuaLoader", "LoadMainSceneSucc",
      "LoadMainSceneFail", "Bootstrap", "UnloadLaunchSceneStart", "UnloadLaunchSceneFinish", "GameAppRestart",
      "NotifyQuitLua", "GameAppQuit"};
  return std::find(steps.begin(), steps.end(), text) != steps.end() || text.starts_with("main.");
}

class LaunchTest : public ::testing::Test {
 protected:
  LaunchTest() {
    fs::create_directories(builtin / "assets");
    InstallSystem();
    Engine::Console::ClearEntries();
    Engine::Platform::SetBuiltinDirectory(builtin);
    Engine::Platform::SetBuiltinUrl("");
    Engine::Platform::SetDataDirectory(data);
    Engine::Platform::ClearOpenedUrls();
    Engine::Preferences::Reload();
    Locale::Localization::Clear();
    Package::PackageLoader::SetPackageManifest(std::nullopt);
    Package::PackageLoader::SetPackageRoot(data / "Packages");
    Package::PackageNotify::SetProgress(0);

    std::ofstream(builtin / "assets" / "catalog.json") << kLaunchCatalog;
    Engine::AssetLoader::Main().SetContentRoot(builtin);
    Engine::AssetLoader::Main().SetSceneLoadFrames(1);
    StartServer({});
    WriteContent(builtin, "1.0.15", "Hello");
    AnalyticsMgr::serverList = {"127.0.0.1:1", "127.0.0.1:1"};
    Package::PackageConfig::ApiUrl = server->BaseUrl();
    Package::PackageConfig::ApplyBuildVersion();
    Package::PackageConfig::Version = "1.0.15";
    Package::PackageConfig::DownloadTimeoutSeconds = 2;
  }
  ~LaunchTest() override {
    server->Stop();
    Engine::AssetLoader::Main().SetSceneLoadFrames(1);
    Engine::AssetLoader::Main().SetContentRoot({});
    Package::PackageLoader::SetPackageManifest(std::nullopt);
    Package::PackageLoader::Reset();
    Locale::Localization::Clear();
    AnalyticsMgr::serverList = saved.servers;
    AnalyticsMgr::Instance = {};
    Package::PackageConfig::ApiUrl = saved.apiUrl;
    Package::PackageConfig::ContentUrl = saved.contentUrl;
    Package::PackageConfig::Version = saved.version;
    Package::PackageConfig::EnablePackageMode = saved.packageMode;
    Package::PackageConfig::DownloadTimeoutSeconds = saved.timeout;
    Engine::Platform::ClearQuitRequest();
    fs::current_path(saved.workingDirectory);
  }

  // The built-in content: packages with the "main" module and the locale tables, the manifest
  // naming the server as update server.
  void WriteContent(const fs::path& root, const std::string& version, const std::string& greeting) {
    Package::PackageWriter writer;
    writer.Add("Scripts/main.lua", kMainModule);
    writer.Add("Locales/en.json", R"({"Greeting": ")" + greeting + R"(", "ExtractPackage": "Unpacking"})");
    writer.Add("Locales/fr.json", R"({"Greeting": "Bonjour"})");
    writer.Write(root, Package::PackageConfig::BuildAppVersion(), version, server->BaseUrl() + "/");
  }
  void StartServer(Serve::ContentServerOptions options) {
    if (server) server->Stop();
    options.root = builtin;
    server = std::make_unique<Serve::ContentServer>(options);
  }
  // Loads the launch scene (as the engine does at start, or GameApp on restart) and steps until
  // `lastStep` is written, or the launch stops (nothing new for a while).
  void Launch(const std::string& lastStep = "main.Start") {
    Engine::AssetLoader::Main().LoadSceneAsync("Scenes/Launch");
    RunUntil(lastStep);
  }
  void RunUntil(const std::string& step) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < end && quiet < 600) {
      const std::size_t before = Engine::Console::Entries().size();
      runtime.Step();
      Engine::WebRequest::SleepWhileTransferring(0.0002);
      const auto steps = Steps();
      if (!steps.empty() && steps.back() == step) return;
      quiet = Engine::Console::Entries().size() == before && Engine::WebRequest::InFlightCount() == 0 ? quiet + 1 : 0;
    }
  }
  // The tracking lines and the main module's lines so far, in order.
  static std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const auto& entry : Engine::Console::Entries()) {
      // A log line is "yyyy-MM-dd HH:mm:ss.fff " and the text.
      const std::string text = entry.text.size() > 24 ? entry.text.substr(24) : "";
      if (IsTrackingLine(text)) steps.push_back(text);
    }
    return steps;
  }
  static std::vector<std::string> Texts(Engine::ConsoleEntryKind kind) {
    std::vector<std::string> texts;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == kind) texts.push_back(entry.text);
    }
    return texts;
  }
  static std::vector<std::string> AllTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : Engine::Console::Entries()) texts.push_back(entry.text);
    return texts;
  }

  struct Saved {
    std::vector<std::string> servers = AnalyticsMgr::serverList;
    std::string apiUrl = Package::PackageConfig::ApiUrl;
    std::string contentUrl = Package::PackageConfig::ContentUrl;
    std::string version = Package::PackageConfig::Version;
    bool packageMode = Package::PackageConfig::EnablePackageMode;
    float timeout = Package::PackageConfig::DownloadTimeoutSeconds;
    fs::path workingDirectory = fs::current_path();
  } saved;
  ScratchDirectory scratch{"korvel-launch"};
  fs::path builtin = scratch / "builtin";
  fs::path data = scratch / "data";
  std::unique_ptr<Serve::ContentServer> server;
  Engine::Runtime runtime;
};

}  // namespace Korvel::Testing
