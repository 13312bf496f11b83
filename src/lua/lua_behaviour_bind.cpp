// Script behaviours under "Korvel": LuaBehaviour and the entries of its bind list.
#include "lua/bind/class.h"
#include "lua/component_bind_field.h"
#include "lua/lua_behaviour.h"

namespace Korvel {

using LuaBind::Class;

void BindLuaBehaviour(lua_State* L) {
  Class<ComponentBindField>(L, "Korvel.ComponentBindField")
      .Value()
      .Constructor<>()
      .Field("component", &ComponentBindField::component)
      .Field("type", &ComponentBindField::type)
      .Field("name", &ComponentBindField::name);
  Class<LuaBehaviour>(L, "Korvel.LuaBehaviour")
      .Base<Engine::Component>()
      .Field("Script", &LuaBehaviour::Script)
      .Field("Args", &LuaBehaviour::Args)
      .List("ComponentBindList", &LuaBehaviour::ComponentBindList)
      .Property("ScriptInstance", &LuaBehaviour::ScriptInstance)
      .Method("ExecuteScript", &LuaBehaviour::ExecuteScript)
      .Method("Collect", &LuaBehaviour::Collect)
      .Method("RegisterCallback", &LuaBehaviour::RegisterCallback)
      .Method("RemoveCallback", &LuaBehaviour::RemoveCallback)
      .Method("RemoveAllCallback", &LuaBehaviour::RemoveAllCallback)
      .Method("HasCallback", &LuaBehaviour::HasCallback);
}

}  // namespace Korvel
