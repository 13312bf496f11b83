// korvel run: the game, headless, from its launch scene, as an engine would start it — the
// launch (analytics start-up, locale, version check, extraction, update, script loader, main
// scene, "main".Start), then the demo's Lua scripts: the main menu, a login and the chapter
// list over the session, a battle played by the plan or the automatic player, its result
// verified by the game server, quit. By default it embeds the peers on loopback ports chosen
// at run time: the content server of `korvel serve` on a newer version of the demo content
// (so the update downloads) and the game server of `korvel gameserver` with the demo's
// services (--offline: none). Prints a summary on standard output; the log goes to standard error. Built into
// korvel-run (run_command.h).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "analytics/analytics_mgr.h"
#include "builtin_content.h"
#include "command.h"
#include "command_files.h"
#include "core/launch/game_launcher.h"
#include "core/log.h"
#include "demo_components.h"
#include "engine/asset_loader.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/web_request.h"
#include "gameserver/demo_server.h"
#include "lua/lua_environment.h"
#include "lua/lua_manager.h"
#include "package/package_config.h"
#include "package/package_manifest.h"
#include "run/launch_watch.h"
#include "run/run_host.h"
#include "run/summary.h"
#include "run_command.h"
#include "serve/content_server.h"
#include "sibling_program.h"
#include "stop_signals.h"

namespace korvel_cli {
namespace {

using korvel_run::RunHost;
using Korvel::Package::PackageConfig;

struct RunOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  std::string updateRoot = KORVEL_DEMO_UPDATE_ROOT;
  std::string dataDir;
  std::string apiUrl;
  std::string server;
  std::int32_t chapter = 0;
  std::uint32_t seed = 0;
  std::string plan;
  bool automatic = false;
  bool idle = false;
  bool realtime = false;
  double maxGameSeconds = 3600;
  std::string summaryJson;
  std::string tamper;
  bool restartAfterLogin = false;
  bool offline = false;
};

// A data directory of its own for one run, removed with it.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-run-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw CommandError("cannot make a temporary data directory");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ContentVersion(const std::filesystem::path& root) {
  try {
    return Korvel::Package::PackageManifest::Load(root / "Packages.manifest").Version;
  } catch (const std::exception& error) {
    throw CommandError("cannot read the manifest of " + root.string() + ": " + error.what());
  }
}

// "host:port" of an http URL ("http://127.0.0.1:8080/v1" gives "127.0.0.1:8080").
std::string HostAndPort(const std::string& url) {
  std::string rest = url;
  if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  return rest.substr(0, rest.find('/'));
}

// While a script waits on the game server, frames wait a little for it too, instead of
// spinning through game time; while web requests are in flight, the next frame comes when one
// of them finishes, or after this long.
constexpr double kNetworkWaitSeconds = 0.0005;
constexpr double kWebWaitSeconds = 0.05;
constexpr double kLaunchSeconds = 120;
// SIGINT and SIGTERM are looked for every this many frames.
constexpr std::int64_t kSignalCheckFrames = 64;

// The game's peers: the embedded servers, or the running ones the options name.
struct Peers {
  std::unique_ptr<Korvel::Serve::ContentServer> content;
  std::unique_ptr<Korvel::GameServer::DemoServer> game;
  std::string apiUrl;
  std::string gameServer;  // "host:port", or "" for none
};

Peers StartPeers(const RunOptions& options) {
  Peers peers;
  peers.apiUrl = options.apiUrl;
  if (peers.apiUrl.empty()) {
    Korvel::Serve::ContentServerOptions serve;
    serve.root = options.updateRoot;
    try {
      peers.content = std::make_unique<Korvel::Serve::ContentServer>(std::move(serve));
    } catch (const std::runtime_error& error) {
      throw CommandError(std::string("the content server did not start: ") + error.what());
    }
    peers.apiUrl = peers.content->BaseUrl();
    Korvel::Log::Infof("run: content server (content {0}) on {1}", ContentVersion(options.updateRoot), peers.apiUrl);
  }
  peers.gameServer = options.server;
  if (peers.gameServer.empty() && !options.offline) {
    Korvel::GameServer::DemoServerOptions serve;
    serve.content = options.content;
    serve.battleProgram = SiblingProgram("korvel");
    try {
      peers.game = std::make_unique<Korvel::GameServer::DemoServer>(std::move(serve));
    } catch (const std::runtime_error& error) {
      throw CommandError(std::string("the game server did not start: ") + error.what());
    }
    peers.gameServer = "127.0.0.1:" + std::to_string(peers.game->Port());
    Korvel::Log::Infof("run: game server (demo services) on {0}", peers.gameServer);
  }
  if (peers.gameServer.empty()) Korvel::Log::Info("run: no game server; the scripts play offline");
  return peers;
}

// What the scripts learn from the host (RunHost), and where the launch finds its servers. One
// server answers the version service, serves the packages and takes analytics, as korvel
// serve does.
void TellTheGame(const RunOptions& options, const Peers& peers) {
  RunHost::Server = peers.gameServer;
  RunHost::Chapter = options.chapter;
  RunHost::Seed = options.seed;
  // Without a plan the automatic player plays, unless the run asks for a battle without one.
  RunHost::Auto = options.automatic || (options.plan.empty() && !options.idle);
  RunHost::Tamper = options.tamper;
  RunHost::RestartAfterLogin = options.restartAfterLogin;
  if (!options.plan.empty()) RunHost::Plan = ReadFile(options.plan);
  PackageConfig::ApiUrl = peers.apiUrl;
  PackageConfig::ContentUrl = peers.apiUrl + "/";
  const std::string address = HostAndPort(peers.apiUrl);
  AnalyticsMgr::serverList = {address, address};
}

// Frames from the launch scene until the scripts quit; the reason the game failed, if it did.
// A launch may take kLaunchSeconds of wall time (its waits on the disk and the network are
// not paced, so headless frames pass quickly meanwhile); the scripts' part, from "main".Start,
// may take `maxGameSeconds` of game time.
std::optional<std::string> PlayUntilQuit(Engine::Runtime& runtime, korvel_run::LaunchWatch& watch,
                                         const StopSignals& stop, double maxGameSeconds) {
  watch.LaunchSceneRequested();
  Engine::AssetLoader::Main().LoadSceneAsync("Scenes/Launch");
  auto launchBegun = std::chrono::steady_clock::now();
  double mainStartedAt = -1;  // game time at "main".Start; below 0 while the launch runs
  for (std::int64_t frame = 0; !Engine::Platform::QuitRequested(); ++frame) {
    runtime.Step();
    if (frame % kSignalCheckFrames == 0) {
      if (const int received = stop.Poll()) return Korvel::Format("stopped by signal {0} before the game quit", received);
    }
    if (const auto& failed = RunHost::Failure()) return failed;
    if (auto error = watch.FirstScriptError()) return error;
    switch (Korvel::GameLauncher::Outcome()) {
      case Korvel::LaunchOutcome::Stopped:
        return std::string("the launch stopped (see above)");
      case Korvel::LaunchOutcome::Running:
        if (mainStartedAt >= 0) {  // a restart: the launch runs again
          mainStartedAt = -1;
          launchBegun = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - launchBegun > std::chrono::duration<double>(kLaunchSeconds)) {
          return Korvel::Format("the launch did not finish within {0} s", kLaunchSeconds);
        }
        break;
      case Korvel::LaunchOutcome::MainStarted:
        if (mainStartedAt < 0) mainStartedAt = Engine::Time::UnscaledTimeAsDouble();
        if (Engine::Time::UnscaledTimeAsDouble() - mainStartedAt > maxGameSeconds) {
          return Korvel::Format("the game did not quit within {0} s of game time", maxGameSeconds);
        }
        break;
    }
    if (RunHost::AwaitingNetwork) std::this_thread::sleep_for(std::chrono::duration<double>(kNetworkWaitSeconds));
    Engine::WebRequest::WaitForTransfers(kWebWaitSeconds);
  }
  return std::nullopt;
}

void WriteSummary(const RunOptions& options, const korvel_run::LaunchWatch& watch) {
  korvel_run::SummaryInput input;
  input.launches = watch.Launches();
  for (const auto& [name, time] : RunHost::Marks()) input.marks.push_back({name, watch.SecondsAt(time)});
  input.versionBefore = input.launches.empty() ? "" : input.launches.front().versionBefore;
  input.versionAfter = PackageConfig::Version;
  input.wallSeconds = watch.Elapsed();
  const nlohmann::ordered_json summary = korvel_run::BuildSummary(input);
  std::cout << korvel_run::SummaryText(summary) << std::flush;
  if (!options.summaryJson.empty()) WriteFile(options.summaryJson, summary.dump(2) + "\n");
}

int RunGame(const RunOptions& options) {
  if (!(options.maxGameSeconds > 0)) throw UsageError("--max-game-seconds must be above 0");
  InstallSystem();
  Korvel::LuaManager::AddEnvironmentSetup(
      [](Korvel::LuaEnvironment& environment) { RunHost::Bind(environment.L()); });
  const auto watch = korvel_run::LaunchWatch::Install(stderr);
  // Before the servers start their threads, which then leave the signals to this one: a stop
  // still quits the game, removes the temporary data directory and ends the run.
  const StopSignals stop;

  std::optional<TemporaryDirectory> temporaryData;
  std::filesystem::path data = options.dataDir;
  if (data.empty()) data = temporaryData.emplace().Path();
  Peers peers = StartPeers(options);
  TellTheGame(options, peers);

  Engine::RuntimeOptions frames;
  frames.realTime = options.realtime;
  Engine::Runtime runtime(frames);
  Engine::Platform::SetDataDirectory(data);
  OpenBuiltinContent(options.content);
  Korvel::Log::Infof("run: data directory {0}", data.string());

  std::optional<std::string> failure = PlayUntilQuit(runtime, *watch, stop, options.maxGameSeconds);
  runtime.Quit();
  if (peers.game) peers.game->Stop();
  if (!failure) failure = RunHost::Failure();
  if (failure) throw CommandError(*failure);
  WriteSummary(options, *watch);
  return kExitOk;
}

CommandRegistration registration{
    "run", kRunDescription,
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<RunOptions>();
      app.add_option("--content", options->content, "The built-in content root")->capture_default_str();
      app.add_option("--update-root", options->updateRoot,
                     "The content root the embedded content server serves (a newer version)")
          ->capture_default_str();
      app.add_option("--data-dir", options->dataDir, "The data directory (default: a fresh temporary one)");
      app.add_option("--api-url", options->apiUrl,
                     "Base URL of a running korvel serve (version service, packages, analytics), instead of the "
                     "embedded one");
      app.add_option("--server", options->server, "HOST:PORT of a running game server, instead of the embedded one");
      app.add_option("--chapter", options->chapter, "Chapter to play (default: the first the server lists)");
      app.add_option("--seed", options->seed, "Seed of the battle")->capture_default_str();
      auto* plan = app.add_option("--plan", options->plan, "The player's actions: a plan file as korvel battle takes it");
      app.add_flag("--offline", options->offline, "Play without a game server: no login, nothing verified")
          ->excludes(app.get_option("--server"));
      auto* automatic =
          app.add_flag("--auto", options->automatic, "Let the automatic player play the battle (the default without --plan)")
              ->excludes(plan);
      app.add_flag("--idle", options->idle, "Place no towers: the battle plays out without a player")
          ->excludes(plan)
          ->excludes(automatic);
      app.add_flag("--realtime", options->realtime, "Pace the frames at 60 a second instead of running at full speed");
      app.add_option("--max-game-seconds", options->maxGameSeconds,
                     "Game time from \"main\".Start after which a game that has not quit fails")
          ->capture_default_str();
      app.add_option("--summary-json", options->summaryJson, "Also write the summary to this file as JSON");
      app.add_option("--tamper", options->tamper, "For tests: the scripts report more gold, or another digest")
          ->check(CLI::IsMember({"gold", "digest"}))
          ->group("");
      app.add_flag("--restart-after-login", options->restartAfterLogin,
                   "For tests: the scripts restart the game once, after the first login")
          ->group("");
      return [options] { return RunGame(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
