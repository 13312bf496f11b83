/*
 * Runs one sequence of declarations against two targets, the component registry and a Lua state,
 * so a watcher added there reaches both.
 */
#include "mvvm/mvvm_bind.h"

#include "lua/bind/component_class.h"

namespace Korvel::MVVM {

namespace {

void Declare(LuaBind::ComponentTarget target) {
  DeclareWatcherModel(target);
  DeclareWidgetWatchers(target);
  DeclareOwnWatchers(target);
}

}  // namespace

void RegisterMvvmComponents() { Declare(LuaBind::ComponentTarget::Registry()); }

void BindMvvm(lua_State* L) { Declare(LuaBind::ComponentTarget::Lua(L)); }

}  // namespace Korvel::MVVM
