// GameLauncher: the launch scene's component that takes the game from a cold start to the
// running main script. When it first runs it starts the analytics start-up, which hands back
// through Launch(); the launch routine then requests the main scene in the background and runs
// its stages in order — locale selection, the application version check, package extraction,
// package update, locale reload, the script loader — and, once both the stages and the main
// scene are done (whichever finishes last runs Bootstrap), unloads the launch scene and calls
// `Start` of the Lua module "main". Every stage is announced by a tracking line (an Info line
// of its name). A forced application update, a failed package update or a failed main-scene
// load ends the launch there. Bootstrap also installs, once per process, the handlers that
// tell the scripts to quit and reset the system on restart and quit.
//
// The version service is outside input: an answer that is not a JSON object demands no
// update, and its update address is opened only when it is an http or https URL. Main thread
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analytics/analytics_mgr.h"
#include "analytics/analytics_tracker.h"
#include "engine/asset_handle.h"
#include "engine/asset_loader.h"
#include "engine/button.h"
#include "engine/font.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"

namespace Korvel {

// How the launch of the running world has gone: still under way (or not begun), "main".Start
// called, or stopped — at a demanded application update, a failed extraction or update, or a
// main scene that failed to load.
enum class LaunchOutcome { Running, MainStarted, Stopped };

class GameLauncher : public LaunchTarget {
 public:
  // The system-language value used when no saved choice applies (English).
  std::int32_t DefaultLanguage = 10;
  // The system-language values the game offers.
  std::vector<std::int32_t> SupportedLanguageList;
  // Address of the main scene asset.
  std::string MainScene;
  // Shown when the version service demands an application update; its button opens the
  // address the service gave and quits.
  Engine::Ref<Engine::SceneObject> ForceUpdatePanel;
  Engine::Ref<Engine::Button> ForceUpdateButton;
  // The analytics tracker handed to the analytics start-up.
  Engine::Ref<AnalyticsTracker> Tracker;

  static constexpr const char* script = "main";
  static constexpr int kTargetFrameRate = 60;
  static constexpr int kMainSceneLoadPriority = 100;

  // Starts the launch routine; the analytics start-up calls it when it is done.
  void Launch() override;
  // The tracker's account id; it has no effect here.
  void SetAccount(const std::string& account) override;

  // The launch screen's handlers of PackageNotify, subscribed while the launcher is enabled:
  // a tip is written as an Error line when it reports an error, else as an Info line.
  void ChangeTips(const std::string& message, bool err);
  void ChangeVersion(const std::string& version);
  void ChangeProgress(float progress);

  // Writes `step` as one Info line.
  static void TrackLaunch(const std::string& step);
  // Writes "NotifyQuitLua" and calls `Quit` of the Lua module "main"; its Lua errors reach the
  // caller.
  static void NotifyQuitLua();

  // The outcome of the latest launch, for tools that run one (a new world starts Running).
  static LaunchOutcome Outcome() { return outcome_; }

  // Whether the main scene loaded while the stages still ran, and whether the stages finished
  // while the main scene was still loading.
  bool LoadSceneFinished() const { return loadSceneFinished_; }
  bool WaitForBootstrap() const { return waitForBootstrap_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Engine::Routine DoLaunch();
  Engine::Routine SetupLocalization();
  Engine::Routine CheckAppVersion(std::function<void(bool)> hasForceUpdate);
  void ShowForceUpdate(const std::string& updateUrl);
  void OnMainSceneLoaded(const Engine::AssetHandle<Engine::SceneInstance>& handle);
  void Bootstrap();

  static Engine::Routine FinishBootstrap(std::shared_ptr<Engine::AsyncOperation> unload);
  static void OnFontTextureRebuilt(const Engine::Font& font);
  static void OnGameRestart();
  static void OnGameQuit();
  // A fresh world (a new Runtime) has a new GameApp: the once-per-process installation is
  // made again for it, as a new process would.
  static void ForgetInstallation();

  bool loadSceneFinished_ = false;
  bool waitForBootstrap_ = false;
  Engine::AssetHandle<Engine::SceneInstance> mainScene_;
  // Guards the once-per-process installation in Bootstrap.
  static inline bool onceFlag = false;
  static inline LaunchOutcome outcome_ = LaunchOutcome::Running;
};

}  // namespace Korvel
