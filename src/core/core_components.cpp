/*
 * Ties the core component classes to the names the registry knows them by.
 */
#include "core/core_components.h"

#include "core/coroutine_runner.h"
#include "core/game_app.h"
#include "core/update_manager.h"
#include "engine/component_registry.h"

namespace Korvel {

void RegisterCoreComponents() {
  using Engine::ComponentRegistry;
  ComponentRegistry::Register<UpdateManager>("Korvel.UpdateManager");
  ComponentRegistry::Register<CoroutineRunner>("Korvel.CoroutineRunner");
  // LaunchScene is the one authored field, because GameApp needs its address to restart.
  ComponentRegistry::Register<GameApp>("Korvel.GameApp").Field("LaunchScene", &GameApp::LaunchScene);
}

}  // namespace Korvel
