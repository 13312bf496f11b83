// The six native modules every Lua environment of the system has: "cjson", "lpeg",
// "korvel.util.c", "korvel.wf.c", "sproto.core" and "xxtea". Main thread of the lua_State.
#pragma once

#include <lua.hpp>

namespace Korvel::Lua {

// Registers the six modules' openers in package.preload, so that require serves them before
// any searcher added later is asked. Needs the package library opened (luaL_openlibs).
void OpenBuiltinModules(lua_State* L);

// The openers, each pushing its module table (lua_CFunction conventions).
int OpenUtil(lua_State* L);
int OpenWordFilter(lua_State* L);
int OpenSproto(lua_State* L);
int OpenXxtea(lua_State* L);

}  // namespace Korvel::Lua
