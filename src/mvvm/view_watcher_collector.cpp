/*
 * Gathers a view's watchers from its authored entries and reads those entries from catalog JSON.
 * Parse yields the parts of an entry as a FieldValue, and Assign later stores them in a
 * WatcherBindField, resolving the watcher reference. Collect then copies each path onto its
 * watcher.
 */
#include "mvvm/view_watcher_collector.h"

#include "engine/field_codec_engine.h"

namespace Korvel::MVVM {

std::vector<Engine::Ref<ViewWatcher>>& ViewWatcherCollector::Collect(bool resetPath) {
  if (collected_ && !resetPath) return watcherList_;
  collected_ = true;
  // Cleared and refilled in place, since callers hold a reference to this same vector.
  watcherList_.clear();
  for (const WatcherBindField& entry : WatcherBindList) {
    if (!entry.watcher) continue;
    entry.watcher->Path = entry.path;
    watcherList_.push_back(entry.watcher);
  }
  return watcherList_;
}

}  // namespace Korvel::MVVM

using Engine::FieldValue;
using WatcherBindField = Korvel::MVVM::ViewWatcherCollector::WatcherBindField;

FieldValue Engine::FieldCodec<WatcherBindField>::Parse(const CatalogJson& json, const FieldPlace& at) {
  return detail::ParseReferenceRecord(json, at, {"watcher", "type", "path"});
}

void Engine::FieldCodec<WatcherBindField>::Assign(WatcherBindField& target, const FieldValue& value,
                                                  FieldResolver& resolver) {
  // The indexes 0, 1 and 2 follow the order of the names in Parse, so both must change together.
  const auto& parts = std::get<FieldValue::List>(value.data);
  FieldCodec<Ref<Korvel::MVVM::ViewWatcher>>::Assign(target.watcher, parts.at(0), resolver);
  target.type = std::get<std::string>(parts.at(1).data);
  target.path = std::get<std::string>(parts.at(2).data);
}
