// LuaManager: the single-instance owner of the process's one Lua environment. It builds the
// environment with the built-in native modules and the bindings of the system's classes,
// keeps the housekeeping tick running, and rebuilds everything on Reset (the game's
// restart). The script loader is added by the launch; `Require` is how the system reaches
// the scripts' modules. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/singleton_behaviour.h"
#include "engine/routine.h"
#include "lua/lua_environment.h"
#include "lua/lua_loader.h"

namespace Korvel {

class LuaManager : public SingletonBehaviour<LuaManager> {
 public:
  // Something that prepares every new environment after its built-in modules are
  // registered (the bindings of the system's classes). Installed once by the program,
  // before the first environment is made.
  using EnvironmentSetup = std::function<void(LuaEnvironment&)>;
  static void AddEnvironmentSetup(EnvironmentSetup setup);
  // The standard libraries of the environments made from now on: the game's (the default) or,
  // for a tool running a developer's own file, all of them.
  static void SetEnvironmentLibraries(LuaEnvironment::Libraries libraries);

  // The current environment; none only while a Reset is replacing it.
  LuaEnvironment* LuaEnv() const { return luaEnv_.get(); }
  lua_State* L() const { return luaEnv_ ? luaEnv_->L() : nullptr; }

  // Discards the environment (logging a disposal error at Error level) and builds a new
  // one: the six built-in modules, the bindings, no loader. Restarts housekeeping with the
  // current CollectInterval. Refused with std::logic_error from inside a call into Lua,
  // which would otherwise close the environment under the running script.
  void Reset();
  // The environment's global "require".
  LuaBind::LuaFunction Require() const;
  // Adds `loader` as a custom loader after those added before, and remembers it.
  void AddLoader(std::shared_ptr<LuaLoader> loader);
  // The bytes of `path` along the remembered loader's search paths, or none. Throws
  // std::logic_error when no loader has been added since the last Reset.
  std::optional<std::vector<std::uint8_t>> SearchFile(const std::string& path) const;
  // The loader most recently added; empty after a Reset.
  const std::shared_ptr<LuaLoader>& Loader() const { return luaLoader_; }

  // Seconds between housekeeping ticks; read when housekeeping starts (at Reset).
  float CollectInterval = 5;
  // Set by the scripts once their own start-up is done; script behaviours wait for it.
  bool Ready = false;

 protected:
  void OnAwake() override;
  void OnDestroy() override;
  // While a script call runs in the environment, destroying this component at once would
  // close the environment under it; such a destruction waits for the end of the frame.
  bool RunningCode() const override;

 private:
  Engine::Routine Housekeeping(float interval);

  std::unique_ptr<LuaEnvironment> luaEnv_;
  std::shared_ptr<LuaLoader> luaLoader_;
};

}  // namespace Korvel
