// Bindings of the system's classes into a Lua environment: the framework (Korvel.*) and the
// battle (Battle.*), over the engine types the bridge binds (Engine.*). Each group is a function
// that declares its classes with the bridge's registration DSL. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::LuaBindings {

void BindNetwork(lua_State* L);
void BindBattle(lua_State* L);

// Every group above, in dependency order.
void BindAll(lua_State* L);

// Makes every environment LuaManager builds from now on carry the built-in native modules
// and every binding; registers the engine's, the application core's, the audio's, the UI's
// and the battle field's components and the script behaviour with the component registry,
// so catalogs can author them and scripts can add them. Safe to call more than once. Also
// installs Audio::RunSettingsChunk as the audio settings reader.
void Install();

}  // namespace Korvel::LuaBindings
