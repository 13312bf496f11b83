// The frame services and the app lifecycle under "Korvel": scripts reach the single-instance
// components through their Instance, and run a callback once with RunOnce.
#include <functional>

#include "core/coroutine_runner.h"
#include "core/game_app.h"
#include "core/run_once.h"
#include "core/update_manager.h"
#include "lua/bind/class.h"

namespace Korvel {

using LuaBind::Class;

void BindFrameServices(lua_State* L) {
  Class<UpdateManager>(L, "Korvel.UpdateManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return UpdateManager::Instance(); })
      .Event("OnUpdate", &UpdateManager::OnUpdate)
      .Event("OnLateUpdate", &UpdateManager::OnLateUpdate)
      .Event("OnFixedUpdate", &UpdateManager::OnFixedUpdate)
      .Method("Reset", &UpdateManager::Reset);
  Class<CoroutineRunner>(L, "Korvel.CoroutineRunner")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return CoroutineRunner::Instance(); })
      .Method("Reset", &CoroutineRunner::Reset);
  Class<GameApp>(L, "Korvel.GameApp")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return GameApp::Instance(); })
      .Field("LaunchScene", &GameApp::LaunchScene)
      .Event("OnRestart", &GameApp::OnRestart)
      .Event("OnQuit", &GameApp::OnQuit)
      .Property("RestartPending", &GameApp::RestartPending)
      .Method("Restart", &GameApp::Restart)
      .Method("Quit", &GameApp::Quit);
  // Lua has no references to booleans: Invoke takes the flag and returns its new value,
  // flag = Korvel.RunOnce.Invoke(flag, fn).
  Class<RunOnce>(L, "Korvel.RunOnce").Static("Invoke", [](bool onceFlag, std::function<void()> callback) {
    RunOnce::Invoke(onceFlag, callback);
    return onceFlag;
  });
}

}  // namespace Korvel
