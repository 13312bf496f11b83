#include "lua/lua_environment.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace Korvel {

using LuaBind::LuaError;

namespace {

// The host half of a custom searcher: asks the loader, pushes (source, path) and returns 2,
// or pushes the "not found" text and returns 1.
int SearchWithLoader(lua_State* L, void* data) {
  auto* loader = static_cast<LuaEnvironment::CustomLoader*>(data);
  const std::string name = LuaBind::Stack<std::string>::Get(L, 1, "require");
  std::string path = name;
  const auto bytes = (*loader)(path);
  if (!bytes) {
    const std::string text = "no file for '" + name + "' along the custom loader's search paths";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(bytes->data()), bytes->size());
  lua_pushlstring(L, path.data(), path.size());
  return 2;
}

// A package.searchers entry. Compiling happens here, outside the host frame, so a syntax
// error is raised with no C++ object alive.
int CustomSearcher(lua_State* L) {
  const int results = LuaBind::Guarded(L, SearchWithLoader, lua_touserdata(L, lua_upvalueindex(1)));
  if (results < 0) return lua_error(L);
  if (results == 1) return 1;
  const int source = lua_gettop(L) - 1;
  const int path = lua_gettop(L);
  size_t size = 0;
  const char* code = lua_tolstring(L, source, &size);
  const char* chunkName = lua_pushfstring(L, "@%s", lua_tostring(L, path));
  if (luaL_loadbufferx(L, code, size, chunkName, "t") != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", lua_tostring(L, 1),
                      lua_tostring(L, path), lua_tostring(L, -1));
  }
  lua_pushvalue(L, path);
  return 2;
}

// `load` of the game's environment: the library's own, with the mode forced to text, so a
// binary chunk (unchecked bytecode can crash the process) is refused as Lua refuses it.
int LoadText(lua_State* L) {
  // An environment argument is passed on only when given: an explicit nil would become the
  // chunk's _ENV.
  const int arguments = lua_gettop(L) >= 4 ? 4 : 3;
  lua_settop(L, arguments);
  lua_pushliteral(L, "t");
  lua_replace(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, arguments, LUA_MULTRET);
  return lua_gettop(L);
}

// Removes each field in `names` from the table at the top of the stack.
void RemoveFields(lua_State* L, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    lua_pushnil(L);
    lua_setfield(L, -2, name);
  }
}

// Narrows the standard libraries to those a game script needs. Library tables are changed in
// place, so package.loaded sees the same.
void KeepGameLibraries(lua_State* L) {
  lua_pushglobaltable(L);
  RemoveFields(L, {"io", "dofile", "loadfile"});
  lua_getfield(L, -1, "load");
  lua_pushcclosure(L, LoadText, 1);
  lua_setfield(L, -2, "load");
  lua_pop(L, 1);

  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  RemoveFields(L, {"io"});
  lua_pop(L, 1);

  lua_getglobal(L, "os");
  RemoveFields(L, {"execute", "exit", "getenv", "remove", "rename", "setlocale", "tmpname"});
  lua_pop(L, 1);

  lua_getglobal(L, "package");
  RemoveFields(L, {"loadlib", "searchpath", "cpath"});
  lua_pop(L, 1);

  lua_getglobal(L, "debug");
  lua_getfield(L, -1, "traceback");
  const int traceback = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, -3) != 0) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_pushnil(L);
    lua_settable(L, -5);
  }
  lua_pushvalue(L, traceback);
  lua_setfield(L, -3, "traceback");
  lua_pop(L, 2);
}

// The registry key of package.searchers as the environment was created: scripts may
// replace the global "package", and host code must not index what they left there.
const char kSearchersKey = 0;

// Pushes the searchers table (raw reads only).
void PushSearchers(lua_State* L) { lua_rawgetp(L, LUA_REGISTRYINDEX, &kSearchersKey); }

}  // namespace

LuaEnvironment::LuaEnvironment(Libraries libraries) : L_(LuaBind::NewState()) {
  LuaBind::HostScope scope(L_);
  if (libraries == Libraries::Game) KeepGameLibraries(L_);
  // No script has run yet, so package and package.searchers are the library's own.
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "searchers");
  lua_rawsetp(L_, LUA_REGISTRYINDEX, &kSearchersKey);
  lua_pop(L_, 1);
  // Keep only the preload searcher (the built-in modules); loaders are appended after it.
  PushSearchers(L_);
  const auto count = static_cast<lua_Integer>(lua_rawlen(L_, -1));
  for (lua_Integer n = count; n > 1; --n) {
    lua_pushnil(L_);
    lua_rawseti(L_, -2, n);
  }
  lua_pop(L_, 1);
}

LuaEnvironment::~LuaEnvironment() {
  if (L_) LuaBind::CloseState(L_);
}

void LuaEnvironment::AddBuildin(const std::string& name, lua_CFunction initializer) {
  if (!L_) throw LuaError("the Lua environment has been disposed");
  LuaBind::HostScope scope(L_);
  // The registry's preload table is the one require reads, whatever scripts did to
  // the global "package".
  luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushlstring(L_, name.data(), name.size());
  lua_pushcfunction(L_, initializer);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

void LuaEnvironment::AddLoader(CustomLoader loader) {
  if (!L_) throw LuaError("the Lua environment has been disposed");
  loaders_.push_back(std::make_unique<CustomLoader>(std::move(loader)));
  LuaBind::HostScope scope(L_);
  PushSearchers(L_);
  lua_pushlightuserdata(L_, loaders_.back().get());
  lua_pushcclosure(L_, CustomSearcher, 1);
  lua_rawseti(L_, -2, static_cast<lua_Integer>(lua_rawlen(L_, -2)) + 1);
  lua_pop(L_, 1);
}

void LuaEnvironment::Tick() {
  if (!L_) return;
  ++ticks_;
  LuaBind::HostScope scope(L_);
  LuaBind::ForgetDestroyed(L_);
  lua_gc(L_, LUA_GCSTEP, 0);
}

bool LuaEnvironment::Running() const { return L_ && LuaBind::StateOf(L_)->callDepth > 0; }

void LuaEnvironment::Dispose() {
  if (!L_) return;
  if (Running()) throw std::logic_error("the Lua environment cannot be disposed while Lua code is running in it");
  const int alive = LuaBind::StateOf(L_)->hostReferences;
  LuaBind::CloseState(L_);
  L_ = nullptr;
  loaders_.clear();
  if (alive > 0) {
    throw LuaError("the Lua environment was disposed while " + std::to_string(alive) +
                   " host references to Lua functions or tables were alive; they are inert now");
  }
}

LuaBind::LuaTable LuaEnvironment::Global() const {
  if (!L_) throw LuaError("the Lua environment has been disposed");
  LuaBind::HostScope scope(L_);
  lua_pushglobaltable(L_);
  LuaBind::LuaTable table(L_, -1);
  lua_pop(L_, 1);
  return table;
}

LuaBind::LuaFunction LuaEnvironment::Require() const { return Global().Get<LuaBind::LuaFunction>("require"); }

LuaBind::LuaTable LuaEnvironment::NewTable() const {
  if (!L_) throw LuaError("the Lua environment has been disposed");
  return LuaBind::LuaTable::New(L_);
}

LuaBind::LuaFunction LuaEnvironment::LoadString(std::string_view code, const std::string& chunkName) const {
  if (!L_) throw LuaError("the Lua environment has been disposed");
  LuaBind::HostScope scope(L_);
  LuaBind::LoadChunk(L_, code, chunkName);
  LuaBind::LuaFunction function(L_, -1);
  lua_pop(L_, 1);
  return function;
}

void LuaEnvironment::DoString(std::string_view code, const std::string& chunkName) const {
  LoadString(code, chunkName).Call();
}

}  // namespace Korvel
