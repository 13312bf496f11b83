/*
 * Adds up a watcher's notification kinds, testing the untyped marker bases so that value types
 * play no part; a watcher with both gives 1 + 2 = 3.
 */
#include "mvvm/view_watcher.h"

#include "mvvm/notify.h"

namespace Korvel::MVVM {

std::int32_t ViewWatcher::NotifyType() const {
  std::int32_t type = 0;
  if (dynamic_cast<const INotifyViewChanged<>*>(this)) type += kNotifyViewChanged;
  if (dynamic_cast<const INotifyUserAction<>*>(this)) type += kNotifyUserAction;
  return type;
}

}  // namespace Korvel::MVVM
