// The frame services and the app lifecycle under "Korvel": scripts reach the single-instance
// components through their Instance, and run a callback once with RunOnce.
#include <functional>

#include "core/coroutine_runner.h"
#include "core/game_app.h"
#include "core/run_once.h"
#include "core/update_manager.h"
#include "lua/bind/component_class.h"

namespace Korvel {

using LuaBind::Class;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;

void DeclareFrameServices(ComponentTarget target) {
  ComponentClass<UpdateManager>(target, "Korvel.UpdateManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return UpdateManager::Instance(); })
      .Event("OnUpdate", &UpdateManager::OnUpdate)
      .Event("OnLateUpdate", &UpdateManager::OnLateUpdate)
      .Event("OnFixedUpdate", &UpdateManager::OnFixedUpdate)
      .Method("Reset", &UpdateManager::Reset);
  ComponentClass<CoroutineRunner>(target, "Korvel.CoroutineRunner")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return CoroutineRunner::Instance(); })
      .Method("Reset", &CoroutineRunner::Reset);
  ComponentClass<GameApp>(target, "Korvel.GameApp")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return GameApp::Instance(); })
      .Authored("LaunchScene", &GameApp::LaunchScene)
      .Event("OnRestart", &GameApp::OnRestart)
      .Event("OnQuit", &GameApp::OnQuit)
      .Property("RestartPending", &GameApp::RestartPending)
      .Method("Restart", &GameApp::Restart)
      .Method("Quit", &GameApp::Quit);
  if (lua_State* L = target.L()) {
    // Lua has no references to booleans: Invoke takes the flag and returns its new value,
    // flag = Korvel.RunOnce.Invoke(flag, fn).
    Class<RunOnce>(L, "Korvel.RunOnce").Static("Invoke", [](bool onceFlag, std::function<void()> callback) {
      RunOnce::Invoke(onceFlag, callback);
      return onceFlag;
    });
  }
}

}  // namespace Korvel
