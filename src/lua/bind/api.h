// The bound API as text, generated from the bridge's registry of one environment, so the
// listing cannot drift from the bindings. Main thread only.
#pragma once

#include <string>

#include "lua/bind/state.h"

namespace Korvel::LuaBind {

// Every bound class and enumeration of `L`, sorted by name, with each member's kind and
// type or signature. One line per class ("class Battle.TowerAI : Battle.BattleUnit") and
// one indented line per member ("  method ShowRange(boolean)"); free functions outside any
// bound class follow, one line each ("function Engine.IsNull(any) -> boolean").
std::string DescribeApi(lua_State* L);

}  // namespace Korvel::LuaBind
