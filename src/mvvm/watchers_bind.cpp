// The watchers with behaviour of their own under "Korvel.MVVM.Watcher": panels, rolling
// numbers, images, localized labels, the guide finger, and the pointer's events.
#include <optional>
#include <string>

#include "mvvm/guide_finger_watchers.h"
#include "mvvm/image_watchers.h"
#include "mvvm/localized_text_watchers.h"
#include "mvvm/mvvm_bind.h"
#include "mvvm/number_dance_watcher.h"
#include "mvvm/panel_active_watcher.h"
#include "mvvm/pointer_watchers.h"
#include "mvvm/watcher_class.h"

namespace Korvel::MVVM {

using Engine::PointerEvent;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;
using namespace Watcher;

namespace {

// A handler that scripts may feed an event of their own (or none).
template <typename W, void (W::*handler)(PointerEvent&)>
auto Feed() {
  // The optional lets a script call the handler with nil instead of an event; nil then becomes a
  // default-constructed PointerEvent. The handler is a template argument, so the lambda captures
  // nothing.
  return [](W& watcher, std::optional<PointerEvent> event) {
    // A named copy is needed because the handler takes a non-const reference, which cannot bind to
    // a temporary. Whatever the handler writes into the event stays in this copy and is dropped
    // after the call.
    PointerEvent given = event.value_or(PointerEvent{});
    (watcher.*handler)(given);
  };
}

// Pairs the pointer handlers with a Callback slot, so scripts can both hear an event and raise it
// themselves through Feed. The slot's member pointer must name the INotifyUserAction instantiation
// that the watcher derives from, or the declaration does not compile.
void DeclarePointerWatchers(ComponentTarget target) {
  WatcherClass<PointerDownWatcher>(target, "Korvel.MVVM.Watcher.PointerDownWatcher")
      .Method("OnPointerDown", Feed<PointerDownWatcher, &PointerDownWatcher::OnPointerDown>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  WatcherClass<PointerUpWatcher>(target, "Korvel.MVVM.Watcher.PointerUpWatcher")
      .Method("OnPointerUp", Feed<PointerUpWatcher, &PointerUpWatcher::OnPointerUp>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  WatcherClass<PointerEnterWatcher>(target, "Korvel.MVVM.Watcher.PointerEnterWatcher")
      .Method("OnPointerEnter", Feed<PointerEnterWatcher, &PointerEnterWatcher::OnPointerEnter>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  // The slot here is the Vector2Callback one, where the other watchers of this function use
  // ActionCallback. Copying a neighbouring block without changing the slot type would break this
  // declaration.
  WatcherClass<PointerExitWatcher>(target, "Korvel.MVVM.Watcher.PointerExitWatcher")
      .Method("OnPointerExit", Feed<PointerExitWatcher, &PointerExitWatcher::OnPointerExit>())
      .Slot("Callback", &INotifyUserAction<Vector2Callback>::Callback);
  WatcherClass<BeginDragWatcher>(target, "Korvel.MVVM.Watcher.BeginDragWatcher")
      .Method("OnBeginDrag", Feed<BeginDragWatcher, &BeginDragWatcher::OnBeginDrag>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  WatcherClass<DragWatcher>(target, "Korvel.MVVM.Watcher.DragWatcher")
      .Method("OnDrag", Feed<DragWatcher, &DragWatcher::OnDrag>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  WatcherClass<EndDragWatcher>(target, "Korvel.MVVM.Watcher.EndDragWatcher")
      .Method("OnEndDrag", Feed<EndDragWatcher, &EndDragWatcher::OnEndDrag>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  // Three handlers are fed here, so a script that simulates a press can also end it, by release or
  // by exit. HoldTime and Interval are declared as authored fields, next to the base's Path and
  // Static.
  WatcherClass<LongTouchWatcher>(target, "Korvel.MVVM.Watcher.LongTouchWatcher")
      .Authored("HoldTime", &LongTouchWatcher::HoldTime)
      .Authored("Interval", &LongTouchWatcher::Interval)
      .Method("OnPointerDown", Feed<LongTouchWatcher, &LongTouchWatcher::OnPointerDown>())
      .Method("OnPointerUp", Feed<LongTouchWatcher, &LongTouchWatcher::OnPointerUp>())
      .Method("OnPointerExit", Feed<LongTouchWatcher, &LongTouchWatcher::OnPointerExit>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
  // Fed through OnPointerClick alone: a script simulating several clicks calls it once for each
  // click, and each call gets an event of its own.
  WatcherClass<MultiClickWatcher>(target, "Korvel.MVVM.Watcher.MultiClickWatcher")
      .Authored("HoldTime", &MultiClickWatcher::HoldTime)
      .Authored("ClickCount", &MultiClickWatcher::ClickCount)
      .Method("OnPointerClick", Feed<MultiClickWatcher, &MultiClickWatcher::OnPointerClick>())
      .Slot("Callback", &INotifyUserAction<ActionCallback>::Callback);
}

}  // namespace

// The helper follows from how a watcher holds its widget: WatcherClass where no Target is
// declared, DrivingClass where Target is a plain field. The second template argument of
// DrivingClass names the widget type and has to be written out, because it appears in no function
// parameter and cannot be deduced.
void DeclareOwnWatchers(ComponentTarget target) {
  // OnValueChanged is bound by its plain member pointer, which works only while the method has a
  // single overload. A second overload would make the address ambiguous and call for lambdas, as
  // LocalizedTextArgsWatcher uses below.
  WatcherClass<PanelActiveWatcher>(target, "Korvel.MVVM.Watcher.PanelActiveWatcher")
      .StaticProperty("offset", &PanelActiveWatcher::offset)
      .Event("OnEnter", &PanelActiveWatcher::OnEnter)
      .Event("OnLeave", &PanelActiveWatcher::OnLeave)
      .Method("OnValueChanged", &PanelActiveWatcher::OnValueChanged)
      .Method("ActiveSelf", &PanelActiveWatcher::ActiveSelf);
  WatcherClass<NumberDanceWatcher>(target, "Korvel.MVVM.Watcher.NumberDanceWatcher")
      .Authored("FPS", &NumberDanceWatcher::FPS)
      .Authored("MaxFadeCount", &NumberDanceWatcher::MaxFadeCount)
      .Method("OnValueChanged", &NumberDanceWatcher::OnValueChanged)
      .Property("CurrentValue", &NumberDanceWatcher::CurrentValue)
      .Property("TargetValue", &NumberDanceWatcher::TargetValue);
  DrivingClass<ImageColorWatcher, Engine::Image>(target, "Korvel.MVVM.Watcher.ImageColorWatcher")
      .Method("OnValueChanged", &ImageColorWatcher::OnValueChanged);
  DrivingClass<ImageFillWatcher, Engine::Image>(target, "Korvel.MVVM.Watcher.ImageFillWatcher")
      .Method("OnValueChanged", &ImageFillWatcher::OnValueChanged);
  // Goes through TextValue rather than a member pointer so that nil is accepted: the watcher then
  // receives an empty string. The sprite watcher and the guide finger target below do the same.
  DrivingClass<ImageMaterialWatcher, Engine::Image>(target, "Korvel.MVVM.Watcher.ImageMaterialWatcher")
      .Method("OnValueChanged", TextValue<ImageMaterialWatcher>());
  DrivingClass<ImageSpriteWatcher, Engine::Image>(target, "Korvel.MVVM.Watcher.ImageSpriteWatcher")
      .Authored("SpriteReference", &ImageSpriteWatcher::SpriteReference)
      .Method("OnValueChanged", TextValue<ImageSpriteWatcher>());
  // Two script forms share one name: a table goes to the list overload and a string to the key
  // overload. Only the list form is declared with an optional, so nil means no list here, not an
  // empty key. The lambda picks the string overload, which a bare member pointer could not do.
  DrivingClass<LocalizedTextWatcher, Locale::LocalizedText>(target, "Korvel.MVVM.Watcher.LocalizedTextWatcher")
      .Method("OnValueChanged", ListOf<LocalizedTextWatcher>(),
              [](LocalizedTextWatcher& watcher, std::string key) { watcher.OnValueChanged(std::move(key)); });
  // Accepts a list, a single int or a single string. The table {"a", 2} arrives as a list of the
  // two texts "a" and "2", while a bare 2 can reach the int overload and stay a number.
  DrivingClass<LocalizedTextArgsWatcher, Locale::LocalizedText>(target,
                                                                 "Korvel.MVVM.Watcher.LocalizedTextArgsWatcher")
      .Method("OnValueChanged", ListOf<LocalizedTextArgsWatcher>(),
              [](LocalizedTextArgsWatcher& watcher, int arg) { watcher.OnValueChanged(arg); },
              [](LocalizedTextArgsWatcher& watcher, std::string arg) { watcher.OnValueChanged(std::move(arg)); });
  DrivingClass<GuideFingerTargetWatcher, GuideFinger>(target, "Korvel.MVVM.Watcher.GuideFingerTargetWatcher")
      .Method("OnValueChanged", TextValue<GuideFingerTargetWatcher>());
  // Target goes through the getter and setter, exactly as ListeningClass would declare it, so
  // assigning it from a script runs SetTarget instead of writing a field.
  WatcherClass<GuideFingerClickWatcher>(target, "Korvel.MVVM.Watcher.GuideFingerClickWatcher")
      .AuthoredProperty("Target", &GuideFingerClickWatcher::GetTarget, &GuideFingerClickWatcher::SetTarget)
      .Slot("OnViewChanged", &INotifyViewChanged<int>::OnViewChanged);
  // The pointer watchers go to the same target, so a caller needs only DeclareOwnWatchers to get
  // both groups.
  DeclarePointerWatchers(target);
}

}  // namespace Korvel::MVVM
