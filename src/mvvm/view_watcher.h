// ViewWatcher: the base of the watchers, small components on UI scene objects that connect
// one value or one user action of a widget to one field of a script's view model (see
// notify.h for the three directions). A view's ViewWatcherCollector sets each watcher's Path;
// what the path and the Static flag mean is the scripts' business. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/component.h"

namespace Korvel::MVVM {

class ViewWatcher : public Engine::Component {
 public:
  static constexpr std::int32_t kNotifyViewChanged = 1;
  static constexpr std::int32_t kNotifyUserAction = 2;

  // The view-model path this watcher serves.
  std::string Path;
  // An authored flag for the scripts; the watcher gives it no meaning.
  bool Static = false;

  // kNotifyViewChanged when the watcher implements INotifyViewChanged, plus
  // kNotifyUserAction when it implements INotifyUserAction; 0 for one that only shows values.
  std::int32_t NotifyType() const;

 protected:
  ViewWatcher() = default;
};

}  // namespace Korvel::MVVM
