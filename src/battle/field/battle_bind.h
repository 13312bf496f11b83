// The battle as catalogs and scripts see it. RegisterFieldComponents registers the battle's
// components with the engine's component registry, so the battle scene and templates can
// author them: "Battle.BattleUpdate", "Battle.MapController", "Battle.HexManager",
// "Battle.Hexagon", "Battle.BloodBar"; it registers the engine's own components too. Safe to
// call more than once; call it before reading a catalog that names them. BindBattle declares the battle
// field's and the units' classes in a Lua state under "Battle" (the timed actions and
// RouteInfo, in the root namespace, are globals). Main thread only.
#pragma once

#include <lua.hpp>

namespace Battle {

void RegisterFieldComponents();
void BindBattle(lua_State* L);

}  // namespace Battle
