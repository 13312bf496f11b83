#include "lua/bindings/bindings.h"

#include "lua/lua_behaviour.h"
#include "lua/lua_manager.h"

namespace Korvel::LuaBindings {

void BindAll(lua_State* L) {
  BindEngine(L);
  BindCore(L);
  BindPackage(L);
  BindLua(L);
  BindNetwork(L);
  BindBattle(L);
}

void Install() {
  static bool installed = false;
  LuaBehaviour::Register();
  if (installed) return;
  installed = true;
  LuaManager::AddEnvironmentSetup([](LuaEnvironment& env) { BindAll(env.L()); });
}

}  // namespace Korvel::LuaBindings
