// The one-line watchers under "Korvel.MVVM.Watcher".
#include <optional>
#include <string>

#include "mvvm/mvvm_bind.h"
#include "mvvm/watcher_class.h"
#include "mvvm/widget_watchers.h"

namespace Korvel::MVVM {

using LuaBind::ComponentTarget;
using namespace Watcher;

// Watchers built on ListeningWatcher are declared with ListeningClass, so a script's change of
// Target runs SetTarget and the subscription moves along. Declaring one with DrivingClass would
// write the field alone and leave the watcher hearing its former widget.
void DeclareWidgetWatchers(ComponentTarget target) {
  WatcherClass<GameObjectActiveWatcher>(target, "Korvel.MVVM.Watcher.GameObjectActiveWatcher")
      .Method("OnValueChanged", &GameObjectActiveWatcher::OnValueChanged);
  // Target belongs to ComponentEnableWatcher here, so DrivingClass, which names ComponentWatcher's
  // field, is not used. The lambda takes the watcher's own type; a pointer to the inherited method
  // would have the base class's type.
  WatcherClass<ScrollRectEnableWatcher>(target, "Korvel.MVVM.Watcher.ScrollRectEnableWatcher")
      .Authored("Target", &ComponentEnableWatcher<Engine::ScrollRect>::Target)
      .Method("OnValueChanged", [](ScrollRectEnableWatcher& watcher, bool value) { watcher.OnValueChanged(value); });
  ListeningClass<ButtonClickWatcher>(target, "Korvel.MVVM.Watcher.ButtonClickWatcher")
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  // Works both ways: OnValueChanged pushes into the toggle and OnViewChanged reports back. The
  // slot's type argument must match the value that OnWidgetEvent passes on, here bool.
  ListeningClass<ToggleValueWatcher>(target, "Korvel.MVVM.Watcher.ToggleValueWatcher")
      .Method("OnValueChanged", &ToggleValueWatcher::OnValueChanged)
      .Slot("OnViewChanged", &INotifyViewChanged<bool>::OnViewChanged);
  ListeningClass<ToggleActionWatcher>(target, "Korvel.MVVM.Watcher.ToggleActionWatcher")
      .Slot("Callback", &INotifyUserAction<BoolCallback>::Callback);
  ListeningClass<SliderValueWatcher>(target, "Korvel.MVVM.Watcher.SliderValueWatcher")
      .Method("OnValueChanged", &SliderValueWatcher::OnValueChanged)
      .Slot("OnViewChanged", &INotifyViewChanged<float>::OnViewChanged);
  ListeningClass<SliderActionWatcher>(target, "Korvel.MVVM.Watcher.SliderActionWatcher")
      .Slot("Callback", &INotifyUserAction<FloatCallback>::Callback);
  ListeningClass<DropdownValueWatcher>(target, "Korvel.MVVM.Watcher.DropdownValueWatcher")
      .Method("OnValueChanged", &DropdownValueWatcher::OnValueChanged)
      .Slot("OnViewChanged", &INotifyViewChanged<int>::OnViewChanged);
  ListeningClass<DropdownActionWatcher>(target, "Korvel.MVVM.Watcher.DropdownActionWatcher")
      .Slot("Callback", &INotifyUserAction<IntCallback>::Callback);
  // Both nil and an empty table leave the dropdown without options: nil arrives as no list, so
  // nothing is added after the clearing, and an empty table adds zero entries.
  DrivingClass<DropdownOptionsWatcher, Engine::Dropdown>(target, "Korvel.MVVM.Watcher.DropdownOptionsWatcher")
      .Method("OnValueChanged", [](DropdownOptionsWatcher& watcher, std::optional<TableList> options) {
        // ListValue is spelled out so that both branches of the conditional have a common type
        // with nullopt.
        watcher.OnValueChanged(options ? ListValue(std::move(options->items)) : std::nullopt);
      });
  ListeningClass<InputFieldValueWatcher>(target, "Korvel.MVVM.Watcher.InputFieldValueWatcher")
      .Method("OnValueChanged", TextValue<InputFieldValueWatcher>())
      .Slot("OnViewChanged", &INotifyViewChanged<std::string>::OnViewChanged);
  // TextValue calls OnValueChanged by name, so it also fits this class, which has no
  // INotifyModelChanged base.
  ListeningClass<TMPInputFieldValueWatcher>(target, "Korvel.MVVM.Watcher.TMPInputFieldValueWatcher")
      .Method("OnValueChanged", TextValue<TMPInputFieldValueWatcher>())
      .Slot("OnViewChanged", &INotifyViewChanged<std::string>::OnViewChanged);
  // The form decides the look: the number 1000000 is shown grouped as 1 000 000, while the string
  // "1000000" is shown as it stands. Nil takes the text form and clears the label.
  DrivingClass<TextValueWatcher, Engine::Text>(target, "Korvel.MVVM.Watcher.TextValueWatcher")
      .Method("OnValueChanged", [](TextValueWatcher& watcher, int value) { watcher.OnValueChanged(value); },
              TextValue<TextValueWatcher>());
  DrivingClass<TMPTextValueWatcher, Engine::RichText>(target, "Korvel.MVVM.Watcher.TMPTextValueWatcher")
      .Method("OnValueChanged", TextValue<TMPTextValueWatcher>());
  // Nil becomes the empty state, which disables the animator.
  DrivingClass<AnimatorPlayWatcher, Engine::Animator>(target, "Korvel.MVVM.Watcher.AnimatorPlayWatcher")
      .Method("OnValueChanged", TextValue<AnimatorPlayWatcher>());
  // With TriggerEvent exposed, a script can fire Callback without any animation event.
  DrivingClass<AnimatorEventWatcher, Engine::Animator>(target, "Korvel.MVVM.Watcher.AnimatorEventWatcher")
      .Method("TriggerEvent", &AnimatorEventWatcher::TriggerEvent)
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
}

}  // namespace Korvel::MVVM
