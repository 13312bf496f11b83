// The network manager as scripts see it, under "Korvel": scripts connect, send byte strings
// and receive every network event through the dispatch function they set. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::Network {

void BindNetwork(lua_State* L);

}  // namespace Korvel::Network
