// The view binding as catalogs and scripts see it. RegisterMvvmComponents registers every
// watcher and the collector with the engine's component registry under their full names
// ("Korvel.MVVM.ViewWatcherCollector", "Korvel.MVVM.InvertActiveWatcher",
// "Korvel.MVVM.Watcher.TextValueWatcher", …; docs/views.md lists them with their fields);
// safe to call more than once. BindMvvm declares them in a Lua state under "Korvel.MVVM".
// Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::LuaBind {
class ComponentTarget;
}

namespace Korvel::MVVM {

void RegisterMvvmComponents();
void BindMvvm(lua_State* L);

// The declarations of each file: the watcher model, and the families of the catalogue.
void DeclareWatcherModel(LuaBind::ComponentTarget target);
void DeclareWidgetWatchers(LuaBind::ComponentTarget target);
void DeclareOwnWatchers(LuaBind::ComponentTarget target);

}  // namespace Korvel::MVVM
