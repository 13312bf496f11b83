// Asset requests as scripts see them: AddressableManager and Korvel.AddressablesLoader.
// Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel {

void BindAssets(lua_State* L);

}  // namespace Korvel
