/*
 * Takes the game from the launch scene to the Lua module "main". DoLaunch starts loading the main
 * scene, and while that runs it sets up the language, checks the app version, installs and updates
 * packages and prepares the Lua loader. Bootstrap needs both the loaded scene and the finished
 * preparation, so whichever ends second calls it. It then unloads the launch scene, and the
 * launcher with it, so the last step and the restart and quit handlers are static and use only
 * shared state.
 */
#include "core/launch/game_launcher.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/url.h"
#include "core/coroutine_runner.h"
#include "core/game_app.h"
#include "core/log.h"
#include "core/run_once.h"
#include "core/update_manager.h"
#include "engine/json_reader.h"
#include "engine/owned_call.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/web_request.h"
#include "locale/locale_code.h"
#include "locale/localization.h"
#include "lua/lua_loader.h"
#include "lua/lua_manager.h"
#include "network/network_manager.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/update/package_extractor.h"
#include "package/update/package_notify.h"
#include "package/update/package_updater.h"

namespace Korvel {
namespace {

using Package::PackageConfig;
using Package::PackageExtractor;
using Package::PackageLoader;
using Package::PackageNotify;
using Package::PackageUpdater;

// Calls `function` of the Lua module "main"; its Lua errors reach the caller.
void CallMain(const char* function) {
  const auto manager = LuaManager::Instance();
  if (!manager) throw std::logic_error(std::string("cannot call main.") + function + ": there is no LuaManager");
  // Lua's require keeps loaded modules, so Start and a later Quit reach the same module table as
  // long as the Lua state has not been reset in between.
  const auto module = manager->Require().Call<LuaBind::LuaTable>(GameLauncher::script);
  module.Get<LuaBind::LuaFunction>(function).Call();
}

// Opens the update address the version service gave — only a web address — and quits.
void OpenForceUpdate(const std::string& updateUrl) {
  // The address comes from the server's answer, so it is checked before the platform opens it. The
  // application quits in either case.
  if (IsWebUrl(updateUrl)) Engine::Platform::OpenURL(updateUrl);
  else Log::Error("Force update: refusing to open an address that is not an http or https URL:", updateUrl);
  if (const auto app = GameApp::Instance()) app->Quit();
}

}  // namespace

void GameLauncher::TrackLaunch(const std::string& step) { Log::Info(step); }

void GameLauncher::Start() {
  // Launch is not called here: the launcher is handed to the analytics setup as its LaunchTarget.
  StartRoutine(AnalyticsMgr::Init(Tracker, Engine::Ref<LaunchTarget>(this)));
}

void GameLauncher::Launch() { StartRoutine(DoLaunch()); }

void GameLauncher::SetAccount(const std::string&) {}

void GameLauncher::OnEnable() {
  const Engine::Ref<GameLauncher> self(this);
  // The key is made from this object and the method, so OnDisable can build the same key again and
  // remove exactly this handler. A handler added here needs its matching Remove there.
  PackageNotify::OnTipsChanged.Add(EventKey::Member(this, &GameLauncher::ChangeTips),
                                   Engine::OwnedCall(self, &GameLauncher::ChangeTips));
  PackageNotify::OnVersionChanged.Add(EventKey::Member(this, &GameLauncher::ChangeVersion),
                                      Engine::OwnedCall(self, &GameLauncher::ChangeVersion));
  PackageNotify::OnProgressChanged.Add(EventKey::Member(this, &GameLauncher::ChangeProgress),
                                       Engine::OwnedCall(self, &GameLauncher::ChangeProgress));
}

void GameLauncher::OnDisable() {
  PackageNotify::OnTipsChanged.Remove(EventKey::Member(this, &GameLauncher::ChangeTips));
  PackageNotify::OnVersionChanged.Remove(EventKey::Member(this, &GameLauncher::ChangeVersion));
  PackageNotify::OnProgressChanged.Remove(EventKey::Member(this, &GameLauncher::ChangeProgress));
}

void GameLauncher::ChangeTips(const std::string& message, bool err) {
  if (err) Log::Error(message);
  else Log::Info(message);
}

void GameLauncher::ChangeVersion(const std::string&) {}
void GameLauncher::ChangeProgress(float) {}

void GameLauncher::NotifyQuitLua() {
  TrackLaunch("NotifyQuitLua");
  CallMain("Quit");
}

Engine::Routine GameLauncher::DoLaunch() {
  // Each restart loads the launch scene again and brings a new launcher, so the check keeps the
  // reset handler from being added twice.
  if (!Engine::Runtime::WorldReset.Contains(EventKey::Function(&ForgetInstallation))) {
    Engine::Runtime::WorldReset.Add(&ForgetInstallation);
  }
  // The outcome and both flags must be reset before the load begins, because OnMainSceneLoaded
  // reads and writes them.
  outcome_ = LaunchOutcome::Running;
  loadSceneFinished_ = false;
  waitForBootstrap_ = false;
  TrackLaunch("LoadMainSceneStart");
  Engine::Runtime::SetTargetFrameRate(kTargetFrameRate);
  // The additive load keeps the launch scene and this routine alive while the main scene comes in
  // beside it.
  mainScene_ = Engine::AssetLoader::Main().LoadSceneAsync(MainScene, Engine::LoadSceneMode::Additive, true,
                                                          kMainSceneLoadPriority);
  mainScene_.Completed().Add(this, &GameLauncher::OnMainSceneLoaded);
  TrackLaunch("SetupLocalization");
  co_await SetupLocalization();

  TrackLaunch("CheckAppVersion");
  // A routine reports through a callback, and the flag is shared so that the callback's copy keeps
  // it valid. It starts as false, so a check that ends without an answer lets the launch go on.
  auto forceUpdate = std::make_shared<bool>(false);
  const auto noteForceUpdate = [forceUpdate](bool demanded) { *forceUpdate = demanded; };
  co_await CheckAppVersion(noteForceUpdate);
  if (*forceUpdate) {
    outcome_ = LaunchOutcome::Stopped;
    co_return;
  }

  if (PackageConfig::EnablePackageMode) {
    TrackLaunch("ExtractPackage");
    // The extraction reports failure by throwing; the text is carried out of the handler, and the
    // launch is stopped below.
    std::string extractionError;
    try {
      co_await PackageExtractor::ExtractPackage();
    } catch (const std::exception& failure) {
      extractionError = failure.what();
    }
    if (!extractionError.empty()) {
      Log::Error("ExtractPackage Failed:", extractionError);
      outcome_ = LaunchOutcome::Stopped;
      co_return;
    }
    TrackLaunch("UpdatePackage");
    // Here false means failure, so an updater that ends without reporting success stops the
    // launch.
    auto updated = std::make_shared<bool>(false);
    const auto noteUpdated = [updated](bool succeeded) { *updated = succeeded; };
    co_await PackageUpdater::UpdatePackage(noteUpdated);
    if (!*updated) {
      TrackLaunch("UpdatePackageFail");
      Log::Error("UpdatePackage Failed");
      outcome_ = LaunchOutcome::Stopped;
      co_return;
    }
    TrackLaunch("UpdatePackageSucc");
  }

  TrackLaunch("LocalizationReload");
  // The texts were first loaded before the packages were extracted and updated, so they are read
  // again now.
  Locale::Localization::Reload();
  co_await Engine::NextFrame{};

  TrackLaunch("CreateLuaLoader");
  std::shared_ptr<LuaLoader> loader;
  if (PackageConfig::EnablePackageMode) loader = std::make_shared<LuaPakLoader>();
  else loader = std::make_shared<LuaRawLoader>();
  for (const std::string& path : PackageConfig::SearchPathList) loader->AddSearchPath(path);
  // The loader must be in place before Bootstrap, because CallMain requires the main module
  // through it.
  LuaManager::Instance()->AddLoader(loader);
  co_await Engine::NextFrame{};

  // If the scene is still loading, the flag leaves the call to OnMainSceneLoaded. If the load has
  // failed, the flag stays set and nothing starts.
  if (loadSceneFinished_) Bootstrap();
  else waitForBootstrap_ = true;
}

Engine::Routine GameLauncher::SetupLocalization() {
  const std::string saved = Engine::Preferences::GetString("LocaleCode");
  std::string code = Locale::LocaleCode::GetCode(DefaultLanguage);
  if (!saved.empty()) {
    // A saved code counts only if it belongs to a supported language; otherwise the default
    // language's code stays.
    for (const std::int32_t language : SupportedLanguageList) {
      if (Locale::LocaleCode::GetCode(language) == saved) {
        code = saved;
        break;
      }
    }
  }
  if (PackageConfig::EnablePackageMode) {
    // The tips of the extraction are localized: the locale's package must be there first.
    const std::string name = PackageLoader::ResolvePackage(Locale::Localization::LocaleFile(code));
    std::error_code error;
    // With the error code argument, exists returns false on a file system error instead of
    // throwing, so the package is then extracted again.
    if (!std::filesystem::exists(PackageExtractor::DataPackageDirectory() / name, error)) {
      co_await PackageExtractor::ExtractFile(std::string(PackageConfig::PackagePath) + "/" + name);
    }
  }
  Locale::Localization::SetLocaleCode(code);
}

Engine::Routine GameLauncher::CheckAppVersion(std::function<void(bool)> hasForceUpdate) {
  const Engine::WebRequest::Fields form = {{"appVersion", PackageConfig::AppVersion},
                                           {"appStore", PackageConfig::AppStore},
                                           {"uniqid", Engine::Platform::DeviceId()}};
  const std::string url = PackageConfig::ApiUrl + "/check_version.php";
  Log::Info("CheckAppVersion", url);
  Engine::WebRequestOptions options;
  options.timeoutSeconds = PackageConfig::DownloadTimeoutSeconds;
  // The answer is a small JSON object; anything far larger is not one.
  options.maxBodyBytes = 1024 * 1024;
  std::string body;
  // With a maximum of 3 there are up to three posts and two pauses of one second, as no pause
  // follows the last attempt.
  for (int attempt = 1; attempt <= PackageConfig::DownloadRetriesMax; ++attempt) {
    const auto request = Engine::WebRequest::PostForm(url, form, options);
    co_await request;
    if (request->Succeeded()) {
      body = request->Text();
      break;
    }
    if (attempt < PackageConfig::DownloadRetriesMax) co_await Engine::WaitRealSeconds{1};
  }
  // No answer after all attempts, or an empty one, returns without calling hasForceUpdate, so a
  // player without a connection can still launch.
  if (body.empty()) co_return;
  Log::Info("CheckAppVersion:", body);
  nlohmann::ordered_json answer;
  try {
    answer = Engine::ParseJson(body);
  } catch (const std::exception& failure) {
    Log::Error("CheckAppVersion: the answer is not JSON:", failure.what());
    co_return;
  }
  if (!answer.is_object()) {
    Log::Error("CheckAppVersion: the answer is not a JSON object");
    co_return;
  }
  const auto updateUrl = answer.find("updateUrl");
  if (updateUrl == answer.end()) co_return;
  // The presence of updateUrl is what demands the update, whatever its value. A value that is not
  // a string is passed on as its JSON text.
  ShowForceUpdate(updateUrl->is_string() ? updateUrl->get<std::string>() : updateUrl->dump());
  if (hasForceUpdate) hasForceUpdate(true);
}

void GameLauncher::ShowForceUpdate(const std::string& updateUrl) {
  if (ForceUpdatePanel) ForceUpdatePanel->SetActive(true);
  else Log::Warn("GameLauncher: an application update is demanded and there is no ForceUpdatePanel");
  if (ForceUpdateButton) {
    // The address is captured by value because the click comes long after this call has returned.
    ForceUpdateButton->onClick.Add(Engine::OwnedCall(Engine::Ref<GameLauncher>(this),
                                                     [updateUrl](GameLauncher&) { OpenForceUpdate(updateUrl); }));
  }
}

void GameLauncher::OnMainSceneLoaded(const Engine::AssetHandle<Engine::SceneInstance>& handle) {
  if (handle.Status() != Engine::AsyncOperationStatus::Succeeded) {
    TrackLaunch("LoadMainSceneFail");
    Log::Error("Load main scene failed:", handle.OperationException().message);
    outcome_ = LaunchOutcome::Stopped;
    return;
  }
  TrackLaunch("LoadMainSceneSucc");
  // DoLaunch sets waitForBootstrap_ only after all its steps, so a launch that was stopped never
  // bootstraps, even if the scene loads later.
  if (waitForBootstrap_) Bootstrap();
  else loadSceneFinished_ = true;
}

void GameLauncher::Bootstrap() {
  TrackLaunch("Bootstrap");
  // The handlers are static and outlive this launcher. The shared flag keeps the launcher of a
  // later restart from adding them again, which would run every reset twice.
  RunOnce::Invoke(onceFlag, [] {
    Engine::Font::textureRebuilt.Add(&OnFontTextureRebuilt);
    if (const auto app = GameApp::Instance()) {
      app->OnRestart.Add(&OnGameRestart);
      app->OnQuit.Add(&OnGameQuit);
    }
  });
  // This takes the active scene to be the launch scene, so nothing may make the main scene active
  // before this point.
  Engine::Scene& launchScene = Engine::SceneManager::ActiveScene();
  TrackLaunch("UnloadLaunchSceneStart");
  // This launcher goes with its scene: what follows runs on the survivors' runner.
  if (!CoroutineRunner::Run(FinishBootstrap(Engine::SceneManager::UnloadSceneAsync(launchScene)))) {
    Log::Error("Bootstrap: there is no CoroutineRunner to start main");
  }
}

Engine::Routine GameLauncher::FinishBootstrap(std::shared_ptr<Engine::AsyncOperation> unload) {
  // Main starts only after the launch scene is gone, and the outcome changes only if its Start
  // returns without an error.
  co_await unload;
  TrackLaunch("UnloadLaunchSceneFinish");
  CallMain("Start");
  outcome_ = LaunchOutcome::MainStarted;
}

void GameLauncher::OnFontTextureRebuilt(const Engine::Font& font) {
  Log::Infof("font {0}, chars {1}, texture {2} x {3}", font.name, font.characterCount, font.textureWidth,
             font.textureHeight);
}

void GameLauncher::OnGameRestart() {
  TrackLaunch("GameAppRestart");
  // Lua is told first, while its state and the services it uses still exist; resetting LuaManager
  // earlier would leave main.Quit nothing to run in.
  NotifyQuitLua();
  // This stops the runner's routines before the services below are reset. The restart itself runs
  // on GameApp, so it is not stopped here.
  if (const auto runner = CoroutineRunner::Instance()) runner->Reset();
  if (const auto network = NetworkManager::Instance()) network->Reset();
  if (const auto updates = UpdateManager::Instance()) updates->Reset();
  if (const auto lua = LuaManager::Instance()) lua->Reset();
  PackageLoader::Reset();
}

void GameLauncher::OnGameQuit() {
  TrackLaunch("GameAppQuit");
  // Quitting only notifies Lua; the resets matter just when the game goes on.
  NotifyQuitLua();
}

void GameLauncher::ForgetInstallation() {
  Engine::Font::textureRebuilt.Remove(&OnFontTextureRebuilt);
  // Clearing the flag lets the next Bootstrap install its handlers again; the font handler is
  // removed first so that it is not added twice.
  onceFlag = false;
  outcome_ = LaunchOutcome::Running;
}

}  // namespace Korvel
