// The one-line watchers under "Korvel.MVVM.Watcher".
#include "mvvm/mvvm_bind.h"
#include "mvvm/watcher_class.h"
#include "mvvm/widget_watchers.h"

namespace Korvel::MVVM {

using LuaBind::ComponentTarget;
using namespace Watcher;

void DeclareWidgetWatchers(ComponentTarget target) {
  WatcherClass<GameObjectActiveWatcher>(target, "Korvel.MVVM.Watcher.GameObjectActiveWatcher")
      .Method("OnValueChanged", &GameObjectActiveWatcher::OnValueChanged);
  WatcherClass<ButtonClickWatcher>(target, "Korvel.MVVM.Watcher.ButtonClickWatcher")
      .AuthoredProperty("Target", &ButtonClickWatcher::GetTarget, &ButtonClickWatcher::SetTarget)
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  WatcherClass<ToggleValueWatcher>(target, "Korvel.MVVM.Watcher.ToggleValueWatcher")
      .AuthoredProperty("Target", &ToggleValueWatcher::GetTarget, &ToggleValueWatcher::SetTarget)
      .Method("OnValueChanged", &ToggleValueWatcher::OnValueChanged)
      .Slot("OnViewChanged", &INotifyViewChanged<bool>::OnViewChanged);
  WatcherClass<ToggleActionWatcher>(target, "Korvel.MVVM.Watcher.ToggleActionWatcher")
      .AuthoredProperty("Target", &ToggleActionWatcher::GetTarget, &ToggleActionWatcher::SetTarget)
      .Slot("Callback", &INotifyUserAction<BoolCallback>::Callback);
}

}  // namespace Korvel::MVVM
