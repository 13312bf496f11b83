// How the watchers are declared for catalogs and scripts: WatcherClass<W> starts a
// component declaration with ViewWatcher as its base and the authored Path and Static (and
// DrivingClass, ListeningClass with the widget's Target), TextValue and ListOf adapt script
// values to OnValueChanged, and TableList is the script table a list-valued OnValueChanged
// takes. Used by the binding files of this folder. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "lua/bind/component_class.h"
#include "mvvm/component_watcher.h"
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

// A watcher of a widget it drives but does not hear: Target is a plain field.
template <typename W, typename T>
LuaBind::ComponentClass<W> DrivingClass(LuaBind::ComponentTarget target, std::string name) {
  auto declaration = WatcherClass<W>(target, std::move(name));
  declaration.Authored("Target", &Watcher::ComponentWatcher<T>::Target);
  return declaration;
}

// A watcher that hears its widget: Target is a property that moves the subscription.
template <typename W>
LuaBind::ComponentClass<W> ListeningClass(LuaBind::ComponentTarget target, std::string name) {
  auto declaration = WatcherClass<W>(target, std::move(name));
  declaration.AuthoredProperty("Target", &W::GetTarget, &W::SetTarget);
  return declaration;
}

// OnValueChanged(text) from a script: nil stands for the empty text.
template <typename W>
auto TextValue() {
  return [](W& watcher, std::optional<std::string> text) { watcher.OnValueChanged(text.value_or(std::string())); };
}

// OnValueChanged(list) from a script: a table, or nil for none.
template <typename W>
auto ListOf() {
  return [](W& watcher, std::optional<TableList> list) {
    watcher.OnValueChanged(list ? ListValue(std::move(list->items)) : std::nullopt);
  };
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
