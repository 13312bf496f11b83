/*
 * Sends the same script behaviour declaration to two targets, the component registry and a Lua
 * state, so both are described from one place.
 */
#include "lua/lua_bind.h"

#include "lua/bind/component_class.h"

namespace Korvel {

using LuaBind::ComponentTarget;

// Beside the classes they declare.
void BindLuaRuntime(lua_State* L);                 // lua_manager_bind.cpp
void DeclareLuaBehaviour(ComponentTarget target);  // lua_behaviour_bind.cpp

void RegisterLuaComponents() { DeclareLuaBehaviour(ComponentTarget::Registry()); }

void BindLua(lua_State* L) {
  BindLuaRuntime(L);
  DeclareLuaBehaviour(ComponentTarget::Lua(L));
}

}  // namespace Korvel
