/*
 * Owns the Lua environment and rebuilds it in Reset, which runs on awake and can be called again
 * later. The setups and the library choice are shared statics, so a change to them takes effect at
 * the next Reset. Loaders belong to one environment and must be added again after each Reset.
 */
#include "lua/lua_manager.h"

#include <stdexcept>
#include <utility>

#include "core/log.h"
#include "lua/modules/builtin_modules.h"

namespace Korvel {

namespace {
// Built on first use, so a setup can be added even during static initialization.
std::vector<LuaManager::EnvironmentSetup>& Setups() {
  static std::vector<LuaManager::EnvironmentSetup> setups;
  return setups;
}
LuaEnvironment::Libraries environmentLibraries = LuaEnvironment::Libraries::Game;
}  // namespace

void LuaManager::AddEnvironmentSetup(EnvironmentSetup setup) { Setups().push_back(std::move(setup)); }

void LuaManager::SetEnvironmentLibraries(LuaEnvironment::Libraries libraries) {
  environmentLibraries = libraries;
}

void LuaManager::OnAwake() { Reset(); }

void LuaManager::OnDestroy() {
  // The application is shutting down: references other components still hold become
  // inert with the environment, which is not worth a line.
  StopAllRoutines();
  luaLoader_.reset();
  luaEnv_.reset();
  SingletonBehaviour<LuaManager>::OnDestroy();
}

bool LuaManager::RunningCode() const {
  return SingletonBehaviour<LuaManager>::RunningCode() || (luaEnv_ && luaEnv_->Running());
}

void LuaManager::Reset() {
  // Checked before anything changes, so a refused Reset leaves the current environment working.
  if (luaEnv_ && luaEnv_->Running()) {
    throw std::logic_error("LuaManager.Reset cannot run from inside a script call; request a restart instead");
  }
  if (luaEnv_) {
    try {
      // Dispose throws about surviving references only after closing the state, so logging the
      // error and going on is enough.
      luaEnv_->Dispose();
    } catch (const std::exception& error) {
      Log::Error(error.what());
    }
    luaEnv_.reset();
  }
  luaEnv_ = std::make_unique<LuaEnvironment>(environmentLibraries);
  Lua::OpenBuiltinModules(luaEnv_->L());
  for (const EnvironmentSetup& setup : Setups()) setup(*luaEnv_);
  luaLoader_.reset();
  // Ends the previous housekeeping loop; otherwise two loops would tick the environment after a
  // second Reset.
  StopAllRoutines();
  StartRoutine(Housekeeping(CollectInterval));
}

LuaBind::LuaFunction LuaManager::Require() const {
  if (!luaEnv_) throw std::logic_error("LuaManager has no Lua environment");
  return luaEnv_->Require();
}

void LuaManager::AddLoader(std::shared_ptr<LuaLoader> loader) {
  if (!loader) throw std::invalid_argument("AddLoader needs a loader");
  if (!luaEnv_) throw std::logic_error("LuaManager has no Lua environment");
  luaEnv_->AddLoader(loader->AsCustomLoader());
  // Only the latest loader is kept here, so SearchFile asks that one alone, while require tries
  // them all.
  luaLoader_ = std::move(loader);
}

std::optional<std::vector<std::uint8_t>> LuaManager::SearchFile(const std::string& path) const {
  if (!luaLoader_) throw std::logic_error("SearchFile needs a script loader: none has been added");
  std::string filePath = path;
  return luaLoader_->SearchFile(filePath);
}

Engine::Routine LuaManager::Housekeeping(float interval) {
  for (;;) {
    co_await Engine::WaitSeconds{interval};
    // Looked up afresh after each wait, because Reset or OnDestroy may have replaced or dropped
    // the environment.
    if (luaEnv_) luaEnv_->Tick();
  }
}

}  // namespace Korvel
