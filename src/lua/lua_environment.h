// LuaEnvironment: one Lua environment of the system — a lua_State with the standard libraries and
// the bridge, built-in native modules served by name, and custom loaders that find module
// source through the host. The game's environment gives scripts (which arrive in downloaded
// packages) the pure libraries only: base without dofile and loadfile, package without
// loadlib and searchpath, coroutine, table, string, math, utf8, os with time, date, clock and
// difftime, and debug with traceback; no io. Only text chunks load, through `load`, `require`
// and the host alike. A developer's own tool may ask for the full standard libraries. `require` looks a name up in this order: modules already loaded,
// the built-in modules, then the custom loaders in the order they were added. The Lua
// standard library's file-system searchers (package.path, package.cpath) are removed, so
// every script comes through a loader the host chose (the packages are verified; loose
// native libraries are not). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lua/bind/function.h"

namespace Korvel {

class LuaEnvironment {
 public:
  // Finds module source for `require`: takes the module name in `filePath`, returns the
  // bytes, or none when it has no such module. The text it leaves in `filePath` names the
  // loaded chunk (its file path). A C++ exception becomes the error of that `require`.
  using CustomLoader = std::function<std::optional<std::vector<std::uint8_t>>(std::string& filePath)>;

  // Which standard libraries scripts get: those a game script needs, or all of them (for a
  // developer running a file of their own).
  enum class Libraries { Game, Full };

  explicit LuaEnvironment(Libraries libraries = Libraries::Game);
  // Closes the state if Dispose has not.
  ~LuaEnvironment();
  LuaEnvironment(const LuaEnvironment&) = delete;
  LuaEnvironment& operator=(const LuaEnvironment&) = delete;

  // The state; nullptr once disposed.
  lua_State* L() const { return L_; }

  // Makes require(name) run `initializer` (a luaopen_* function) the first time.
  void AddBuildin(const std::string& name, lua_CFunction initializer);
  // Adds a custom loader after those added before.
  void AddLoader(CustomLoader loader);
  std::size_t LoaderCount() const { return loaders_.size(); }

  // Housekeeping: forgets the bridge's instances of host objects that have been destroyed
  // and runs a step of the garbage collector, so what they held is released.
  void Tick();
  // Housekeeping ticks run so far.
  std::uint64_t TickCount() const { return ticks_; }

  // True while a call from the host into Lua is running.
  bool Running() const;

  // Closes the environment; refused with std::logic_error while Lua code runs in it (the
  // state would be closed under the running code). Host-side references to Lua functions and tables still alive
  // then become inert (calling them throws); the environment is closed all the same, and
  // a LuaError reports how many there were, as a warning to the caller.
  void Dispose();

  // The global table, and the global function "require".
  LuaBind::LuaTable Global() const;
  LuaBind::LuaFunction Require() const;
  LuaBind::LuaTable NewTable() const;
  // Compiles `code` under `chunkName` into a function; a syntax error throws LuaError.
  LuaBind::LuaFunction LoadString(std::string_view code, const std::string& chunkName) const;
  // Compiles and runs `code`; Lua errors throw LuaError with message and traceback.
  void DoString(std::string_view code, const std::string& chunkName = "chunk") const;

 private:
  lua_State* L_ = nullptr;
  std::vector<std::unique_ptr<CustomLoader>> loaders_;
  std::uint64_t ticks_ = 0;
};

}  // namespace Korvel
