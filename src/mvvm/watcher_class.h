// How the watchers are declared for catalogs and scripts: WatcherClass<W> starts a
// component declaration with ViewWatcher as its base and the authored Path and Static, and
// TableList is the script table a list-valued OnValueChanged takes. Used by the binding files
// of this folder. Main thread only.
#pragma once

#include <string>
#include <utility>

#include "lua/bind/component_class.h"
#include "mvvm/notify.h"
#include "mvvm/view_watcher.h"

namespace Korvel::MVVM {

// A script table used as a list: its array part, elements 1, 2, … in order, each as its
// text form (strings as they stand, numbers and booleans as the system writes them).
struct TableList {
  StringList items;
};

template <typename W>
LuaBind::ComponentClass<W> WatcherClass(LuaBind::ComponentTarget target, std::string name) {
  LuaBind::ComponentClass<W> declaration(target, std::move(name));
  declaration.template Base<ViewWatcher>()
      .AuthoredOnly("Path", &ViewWatcher::Path)
      .AuthoredOnly("Static", &ViewWatcher::Static);
  return declaration;
}

}  // namespace Korvel::MVVM

namespace Korvel::LuaBind {

template <>
struct Stack<MVVM::TableList> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static MVVM::TableList Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "table", L, i));
    i = lua_absindex(L, i);
    MVVM::TableList list;
    const lua_Unsigned size = lua_rawlen(L, i);
    if (!lua_checkstack(L, 2)) throw LuaError("stack overflow");
    for (lua_Unsigned n = 1; n <= size; ++n) {
      lua_rawgeti(L, i, static_cast<lua_Integer>(n));
      list.items.push_back(TextOf(L, -1));
      lua_pop(L, 1);
    }
    return list;
  }
  static std::string Name() { return "table"; }
};

}  // namespace Korvel::LuaBind
