#include "core/game_app.h"

#include "core/log.h"
#include "engine/asset_loader.h"
#include "engine/platform.h"

namespace Korvel {

void GameApp::Restart() {
  if (restart_) return;
  restart_ = true;
  // On an inactive object nothing starts; do not leave a restart pending that never runs.
  if (!StartRoutine(RestartRoutine())) restart_ = false;
}

void GameApp::Quit() { Engine::Platform::RequestQuit(); }

Engine::Routine GameApp::RestartRoutine() {
  co_await Engine::NextFrame{};
  OnRestart.Invoke();
  auto load = Engine::AssetLoader::Main().LoadSceneAsync(
      LaunchScene, Engine::LoadSceneMode::Single, true, kLaunchSceneLoadPriority);
  co_await load;
  if (load.Status() == Engine::AsyncOperationStatus::Succeeded) {
    restart_ = false;
  } else {
    Log::Error("Load LaunchScene fail");
  }
}

}  // namespace Korvel
