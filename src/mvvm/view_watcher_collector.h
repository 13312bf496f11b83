// ViewWatcherCollector: the component on a view's root that lists the view's watchers, each
// with the view-model path it serves, as authored with the view. Collect hands the scripts
// the watchers with their paths set. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/ref.h"
#include "mvvm/view_watcher.h"

namespace Korvel::LuaBind {
class ComponentTarget;
}

namespace Korvel::MVVM {

class ViewWatcherCollector : public Engine::Component {
 public:
  // One authored entry, written in catalogs as
  //   {"watcher": {"object": "Gold", "component": "Korvel.MVVM.Watcher.TextValueWatcher"},
  //    "type": "TextValueWatcher", "path": "gold"}
  struct WatcherBindField {
    Engine::Ref<ViewWatcher> watcher;
    // The watcher's type name as the author wrote it; not read at run time.
    std::string type;
    std::string path;
  };

  std::vector<WatcherBindField> WatcherBindList;

  // The collected watchers. Without `resetPath`, the list collected before (the same list,
  // with any paths scripts changed since). Otherwise, or on the first call, a new list: each
  // entry's watcher in order, its Path set to the entry's path (a watcher in several entries
  // stands there several times and keeps its last entry's path). Entries whose watcher is
  // gone are left out.
  std::vector<Engine::Ref<ViewWatcher>>& Collect(bool resetPath);

 private:
  friend void DeclareWatcherModel(LuaBind::ComponentTarget target);

  // Empty and not collected until the first Collect.
  std::vector<Engine::Ref<ViewWatcher>> watcherList_;
  bool collected_ = false;
};

}  // namespace Korvel::MVVM

template <>
struct Engine::FieldCodec<Korvel::MVVM::ViewWatcherCollector::WatcherBindField> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at);
  static void Assign(Korvel::MVVM::ViewWatcherCollector::WatcherBindField& target, const FieldValue& value,
                     FieldResolver& resolver);
};
