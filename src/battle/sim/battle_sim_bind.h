// The game's battle session as scripts see it: BindBattleSim declares "Battle.BattleSession" in
// a Lua state, for programs that let their scripts play battles (the korvel CLI's game).
// Main thread only.
#pragma once

#include <lua.hpp>

namespace Battle {

void BindBattleSim(lua_State* L);

}  // namespace Battle
