// The watcher model under "Korvel.MVVM": ViewWatcher, the collector with its entries, and
// the two invert-active watchers.
#include <optional>

#include "mvvm/invert_active_watcher.h"
#include "mvvm/mvvm_bind.h"
#include "mvvm/view_watcher_collector.h"
#include "mvvm/watcher_class.h"

namespace Korvel::MVVM {

using LuaBind::Class;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;

namespace {

// Declares one of the two invert-active classes under its full name. InvertObject is a member of
// the shared base, so the same member pointer serves both instantiations.
template <typename W>
void DeclareInvertActive(ComponentTarget target, const char* name) {
  WatcherClass<W>(target, name)
      .Authored("InvertObject", &detail::InvertActive::InvertObject)
      .Method("OnValueChanged", [](W& watcher, bool value) { watcher.OnValueChanged(value); });
}

}  // namespace

// Serves both kinds of target. ViewWatcher and the entry type are declared just when the target
// has a Lua state; the collector and the two invert-active watchers are declared either way.
void DeclareWatcherModel(ComponentTarget target) {
  if (lua_State* L = target.L()) {
    // NotifyType is bound as a property over a const method, so it is worked out from the
    // watcher's interfaces and has no stored value to keep in step.
    Class<ViewWatcher>(L, "Korvel.MVVM.ViewWatcher")
        .Base<Engine::Component>()
        .StaticProperty("kNotifyViewChanged", [] { return ViewWatcher::kNotifyViewChanged; })
        .StaticProperty("kNotifyUserAction", [] { return ViewWatcher::kNotifyUserAction; })
        .Field("Path", &ViewWatcher::Path)
        .Field("Static", &ViewWatcher::Static)
        .Property("NotifyType", &ViewWatcher::NotifyType);
    using Entry = ViewWatcherCollector::WatcherBindField;
    Class<Entry>(L, "Korvel.MVVM.ViewWatcherCollector.WatcherBindField")
        .Value()
        .Constructor<>()
        .Field("watcher", &Entry::watcher)
        .Field("type", &Entry::type)
        .Field("path", &Entry::path);
  }
  // Taking the address of the private watcherList_ compiles because the collector names this
  // function as a friend; moving the declaration into another function would break that.
  ComponentClass<ViewWatcherCollector>(target, "Korvel.MVVM.ViewWatcherCollector")
      .Base<Engine::Component>()
      .AuthoredList("WatcherBindList", &ViewWatcherCollector::WatcherBindList)
      // A live list of the watchers; Collect(false) shows the same list again.
      .ViewMethod("Collect", &ViewWatcherCollector::watcherList_,
                  [](ViewWatcherCollector& collector, std::optional<bool> resetPath) {
                    // A missing argument counts as false, so a plain Collect() after the first
                    // keeps the paths that scripts have changed.
                    collector.Collect(resetPath.value_or(false));
                  });
  DeclareInvertActive<InvertActiveWatcher>(target, "Korvel.MVVM.InvertActiveWatcher");
  DeclareInvertActive<InvertedActiveWatcher>(target, "Korvel.MVVM.InvertedActiveWatcher");
}

}  // namespace Korvel::MVVM
