#include "lua/lua_bind.h"

#include "lua/lua_behaviour.h"

namespace Korvel {

// Beside the classes they bind.
void BindLuaRuntime(lua_State* L);    // lua_manager_bind.cpp
void BindLuaBehaviour(lua_State* L);  // lua_behaviour_bind.cpp

void RegisterLuaComponents() { LuaBehaviour::Register(); }

void BindLua(lua_State* L) {
  BindLuaRuntime(L);
  BindLuaBehaviour(L);
}

}  // namespace Korvel
