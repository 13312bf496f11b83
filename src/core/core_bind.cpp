#include "core/core_bind.h"

#include "core/coroutine_runner.h"
#include "core/game_app.h"
#include "core/update_manager.h"
#include "engine/component_registry.h"

namespace Korvel {

// Beside the classes they bind.
void BindLog(lua_State* L);            // log_bind.cpp
void BindFrameServices(lua_State* L);  // frame_services_bind.cpp

void RegisterCoreComponents() {
  using Engine::ComponentRegistry;
  ComponentRegistry::Register<UpdateManager>("Korvel.UpdateManager");
  ComponentRegistry::Register<CoroutineRunner>("Korvel.CoroutineRunner");
  ComponentRegistry::Register<GameApp>("Korvel.GameApp").Field("LaunchScene", &GameApp::LaunchScene);
}

void BindCore(lua_State* L) {
  BindLog(L);
  BindFrameServices(L);
}

}  // namespace Korvel
