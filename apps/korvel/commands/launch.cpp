// korvel launch: the game's launch from the launch scene of a content root, headlessly,
// against the servers given (a `korvel serve`, say): analytics start-up, locale, version
// check, extraction, update, script loader, then the main scene and "main".Start. After main
// has started it runs --seconds more of game time, sends what analytics recorded, and quits
// (main.Quit). Exit 0 when main started, 1 when the launch stopped (an update demanded or
// failed, the main scene missing) or did not finish in time.
#include <memory>
#include <string>
#include <vector>

#include "analytics/analytics_mgr.h"
#include "builtin_content.h"
#include "command.h"
#include "core/launch/game_launcher.h"
#include "core/log.h"
#include "engine/asset_loader.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "package/package_config.h"
#include "step_until.h"

namespace korvel_cli {
namespace {

using Korvel::GameLauncher;
using Korvel::LaunchOutcome;
using Korvel::Package::PackageConfig;

struct LaunchOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  std::string data;
  std::string scene = "Scenes/Launch";
  std::string apiUrl;
  std::string contentUrl;
  std::vector<std::string> analytics;
  double seconds = 1;
  double timeout = 120;
};

constexpr double kAnalyticsFlushSeconds = 3;

int RunLaunch(const LaunchOptions& options) {
  if (options.seconds < 0) throw UsageError("--seconds must not be negative");
  if (!(options.timeout > 0)) throw UsageError("--timeout must be above 0");
  if (options.analytics.size() > 2) throw UsageError("--analytics takes at most two servers");
  InstallSystem();
  Engine::Runtime runtime;
  if (!options.data.empty()) Engine::Platform::SetDataDirectory(options.data);
  if (!options.apiUrl.empty()) PackageConfig::ApiUrl = options.apiUrl;
  PackageConfig::ContentUrl = options.contentUrl;
  if (!options.analytics.empty()) AnalyticsMgr::serverList = {options.analytics.front(), options.analytics.back()};
  Engine::AssetLoader& loader = OpenBuiltinContent(options.content);

  auto scene = loader.LoadSceneAsync(options.scene);
  runtime.Step();
  if (scene.Status() != Engine::AsyncOperationStatus::Succeeded) {
    throw CommandError(Korvel::Format("Load {0} failed: {1}", options.scene, scene.OperationException().message));
  }
  const bool ended = StepUntil(runtime, [] { return GameLauncher::Outcome() != LaunchOutcome::Running; }, options.timeout);
  if (!ended) throw CommandError(Korvel::Format("the launch did not finish within {0} s", options.timeout));
  if (GameLauncher::Outcome() == LaunchOutcome::Stopped) throw CommandError("the launch stopped (see above)");

  runtime.RunFor(options.seconds);
  if (const auto tracker = AnalyticsMgr::Instance) {
    tracker->Flush();
    StepUntil(runtime, [tracker] { return !tracker || tracker->QueuedCount() == 0; }, kAnalyticsFlushSeconds);
  }
  runtime.Quit();
  return kExitOk;
}

CommandRegistration registration{
    "launch", "Launch the game from a content root's launch scene against the given servers, headlessly",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<LaunchOptions>();
      app.add_option("--content", options->content, "The built-in content root (assets/, Packages/)")
          ->capture_default_str();
      app.add_option("--data", options->data, "The data directory (default: the platform's)");
      app.add_option("--scene", options->scene, "Address of the launch scene")->capture_default_str();
      app.add_option("--api-url", options->apiUrl, "Base URL of the version service (default: the build's)");
      app.add_option("--content-url", options->contentUrl,
                     "The update server's base URL, in place of the UpdateUrl the manifests name");
      app.add_option("--analytics", options->analytics,
                     "An analytics server (IP:port), once or twice; the faster answer is used")
          ->allow_extra_args(false);
      app.add_option("--seconds", options->seconds, "Seconds of game time to run once main has started")
          ->capture_default_str();
      app.add_option("--timeout", options->timeout, "Seconds (wall clock) the launch may take")->capture_default_str();
      return [options] { return RunLaunch(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
