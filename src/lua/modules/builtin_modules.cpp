/*
 * Stores one opener per module in the registry's preload table without opening any module; the
 * first require of a name runs its opener, and the result is cached in package.loaded.
 */
#include "lua/modules/builtin_modules.h"

extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_lpeg(lua_State* L);
}

namespace Korvel::Lua {

void OpenBuiltinModules(lua_State* L) {
  static const luaL_Reg kModules[] = {
      {"cjson", luaopen_cjson},        {"lpeg", luaopen_lpeg},    {"korvel.util.c", OpenUtil},
      {"korvel.wf.c", OpenWordFilter}, {"sproto.core", OpenSproto}, {"xxtea", OpenXxtea},
  };
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  for (const luaL_Reg& module : kModules) {
    lua_pushcfunction(L, module.func);
    lua_setfield(L, -2, module.name);
  }
  lua_pop(L, 1);
}

}  // namespace Korvel::Lua
