// The engine's own types as scripts see them, under "Engine": values, scene objects and
// components, cameras and colliders, widgets, services, assets and audio. The engine knows
// nothing of Lua; its bindings live here, beside the bridge. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::LuaBind {

// Declares every Engine.* class in `L`. The system's own bindings build on these.
void BindEngine(lua_State* L);

}  // namespace Korvel::LuaBind
