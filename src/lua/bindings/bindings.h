// Bindings of the system's classes into a Lua environment: the engine types scripts use
// (Engine.*), the framework (Korvel.*) and the battle (Battle.*). Each group is a function
// that declares its classes with the bridge's registration DSL. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::LuaBindings {

void BindEngine(lua_State* L);
void BindCore(lua_State* L);
void BindPackage(lua_State* L);
void BindLua(lua_State* L);
void BindNetwork(lua_State* L);
void BindBattle(lua_State* L);

// Every group above, in dependency order.
void BindAll(lua_State* L);

// Makes every environment LuaManager builds from now on carry the built-in native modules
// and every binding; registers the script behaviour with the component registry. Safe to
// call more than once.
void Install();

}  // namespace Korvel::LuaBindings
