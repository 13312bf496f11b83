// The application core as catalogs and scripts see it. RegisterCoreComponents registers its
// authorable components with the engine's component registry: "Korvel.UpdateManager",
// "Korvel.CoroutineRunner" and "Korvel.GameApp" (LaunchScene); safe to call more than once.
// BindCore declares its classes (logging, frame services, app lifecycle) in a Lua state.
// Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel {

void RegisterCoreComponents();
void BindCore(lua_State* L);

}  // namespace Korvel
