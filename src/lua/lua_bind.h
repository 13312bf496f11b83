// The scripting bridge as catalogs and scripts see it. RegisterLuaComponents registers
// "Korvel.LuaBehaviour" (Script, Args, ComponentBindList) with the engine's component
// registry; safe to call more than once. BindLua declares the Lua runtime's classes (the
// environment, its manager, the script loaders, script behaviours) in a Lua state under
// "Korvel". Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel {

void RegisterLuaComponents();
void BindLua(lua_State* L);

}  // namespace Korvel
