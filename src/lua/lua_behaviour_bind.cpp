// Script behaviours under "Korvel": LuaBehaviour and the entries of its bind list.
#include "lua/bind/component_class.h"
#include "lua/component_bind_field.h"
#include "lua/lua_behaviour.h"

namespace Korvel {

using LuaBind::Class;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;

void DeclareLuaBehaviour(ComponentTarget target) {
  // A target may come without a Lua state. The entry type is then left out and only the component
  // below is declared.
  if (lua_State* L = target.L()) {
    // Scripts can construct an entry without arguments and then fill in its three fields.
    Class<ComponentBindField>(L, "Korvel.ComponentBindField")
        .Value()
        .Constructor<>()
        .Field("component", &ComponentBindField::component)
        .Field("type", &ComponentBindField::type)
        .Field("name", &ComponentBindField::name);
  }
  // Catalogs and scripts go by the quoted names, so a C++ member can be renamed freely while its
  // string stays the same; changing the string breaks them.
  ComponentClass<LuaBehaviour>(target, "Korvel.LuaBehaviour")
      .Base<Engine::Component>()
      .Authored("Script", &LuaBehaviour::Script)
      .Authored("Args", &LuaBehaviour::Args)
      .AuthoredList("ComponentBindList", &LuaBehaviour::ComponentBindList)
      .Property("ScriptInstance", &LuaBehaviour::ScriptInstance)
      .Method("ExecuteScript", &LuaBehaviour::ExecuteScript)
      .Method("Collect", &LuaBehaviour::Collect)
      .Method("RegisterCallback", &LuaBehaviour::RegisterCallback)
      .Method("RemoveCallback", &LuaBehaviour::RemoveCallback)
      .Method("RemoveAllCallback", &LuaBehaviour::RemoveAllCallback)
      .Method("HasCallback", &LuaBehaviour::HasCallback);
}

}  // namespace Korvel
