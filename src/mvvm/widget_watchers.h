// The one-line watchers of the catalogue: each drives one widget (its Target) with the value
// scripts push, and forwards the widget's change or click event, heard from the moment the
// watcher wakes, to its OnViewChanged or Callback function (OnWidgetEvent is that event's
// handler). Main thread only.
#pragma once

#include <string>

#include "engine/animator.h"
#include "engine/button.h"
#include "engine/dropdown.h"
#include "engine/input_field.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "mvvm/component_watcher.h"
#include "mvvm/notify.h"

namespace Korvel::MVVM::Watcher {

// bool: activates or deactivates the watcher's own scene object.
class GameObjectActiveWatcher : public ViewWatcher, public INotifyModelChanged<bool> {
 public:
  void OnValueChanged(bool value) override;
};

// bool: enables or disables the scroll view.
class ScrollRectEnableWatcher : public ComponentEnableWatcher<Engine::ScrollRect> {};

// Callback() on each click of the button.
class ButtonClickWatcher : public ListeningWatcher<Engine::Button, &Engine::Button::onClick, ButtonClickWatcher>,
                           public INotifyUserAction<ActionCallback> {
 public:
  void OnWidgetEvent() { NotifyUserAction(); }
};

// bool: sets the toggle on or off; OnViewChanged(isOn) on each change of the toggle.
class ToggleValueWatcher
    : public ListeningWatcher<Engine::Toggle, &Engine::Toggle::onValueChanged, ToggleValueWatcher>,
      public INotifyModelChanged<bool>,
      public INotifyViewChanged<bool> {
 public:
  void OnValueChanged(bool value) override;
  void OnWidgetEvent(bool isOn) { NotifyViewChanged(isOn); }
};

// Callback(isOn) on each change of the toggle.
class ToggleActionWatcher
    : public ListeningWatcher<Engine::Toggle, &Engine::Toggle::onValueChanged, ToggleActionWatcher>,
      public INotifyUserAction<BoolCallback> {
 public:
  void OnWidgetEvent(bool isOn) { NotifyUserAction(isOn); }
};

// float: sets the slider's value; OnViewChanged(value) on each change.
class SliderValueWatcher
    : public ListeningWatcher<Engine::Slider, &Engine::Slider::onValueChanged, SliderValueWatcher>,
      public INotifyModelChanged<float>,
      public INotifyViewChanged<float> {
 public:
  void OnValueChanged(float value) override;
  void OnWidgetEvent(float value) { NotifyViewChanged(value); }
};

// Callback(value) on each change of the slider.
class SliderActionWatcher
    : public ListeningWatcher<Engine::Slider, &Engine::Slider::onValueChanged, SliderActionWatcher>,
      public INotifyUserAction<FloatCallback> {
 public:
  void OnWidgetEvent(float value) { NotifyUserAction(value); }
};

// int: selects the option with that index; OnViewChanged(index) on each change.
class DropdownValueWatcher
    : public ListeningWatcher<Engine::Dropdown, &Engine::Dropdown::onValueChanged, DropdownValueWatcher>,
      public INotifyModelChanged<int>,
      public INotifyViewChanged<int> {
 public:
  void OnValueChanged(int index) override;
  void OnWidgetEvent(int index) { NotifyViewChanged(index); }
};

// Callback(index) on each change of the dropdown.
class DropdownActionWatcher
    : public ListeningWatcher<Engine::Dropdown, &Engine::Dropdown::onValueChanged, DropdownActionWatcher>,
      public INotifyUserAction<IntCallback> {
 public:
  void OnWidgetEvent(int index) { NotifyUserAction(index); }
};

// table: replaces the dropdown's options by one per element, the element as its text; none
// removes them all.
class DropdownOptionsWatcher : public ComponentWatcher<Engine::Dropdown>, public INotifyModelChanged<ListValue> {
 public:
  void OnValueChanged(ListValue options) override;
};

// string: sets the field's text; OnViewChanged(text) on each change of the text.
class InputFieldValueWatcher
    : public ListeningWatcher<Engine::InputField, &Engine::TextInput::onValueChanged, InputFieldValueWatcher>,
      public INotifyModelChanged<std::string>,
      public INotifyViewChanged<std::string> {
 public:
  void OnValueChanged(std::string text) override;
  void OnWidgetEvent(std::string text) { NotifyViewChanged(std::move(text)); }
};

// The same for the rich-text field; its OnValueChanged is its own operation (the class shows
// no values through INotifyModelChanged).
class TMPInputFieldValueWatcher
    : public ListeningWatcher<Engine::RichInputField, &Engine::TextInput::onValueChanged, TMPInputFieldValueWatcher>,
      public INotifyViewChanged<std::string> {
 public:
  void OnValueChanged(std::string text);
  void OnWidgetEvent(std::string text) { NotifyViewChanged(std::move(text)); }
};

// int: the number text (1 000 000); string: the text, on the plain label.
class TextValueWatcher : public ComponentWatcher<Engine::Text>,
                         public INotifyModelChanged<int>,
                         public INotifyModelChanged<std::string> {
 public:
  void OnValueChanged(int value) override;
  void OnValueChanged(std::string text) override;
};

// string: the text, on the rich-text label.
class TMPTextValueWatcher : public ComponentWatcher<Engine::RichText>, public INotifyModelChanged<std::string> {
 public:
  void OnValueChanged(std::string text) override;
};

// string: plays that state of the animator from its start (layer -1, time 0), enabling it;
// empty disables the animator.
class AnimatorPlayWatcher : public ComponentWatcher<Engine::Animator>, public INotifyModelChanged<std::string> {
 public:
  void OnValueChanged(std::string state) override;
};

// Callback() whenever TriggerEvent runs: on an animation event named "TriggerEvent" of the
// animator on its object, or when called.
class AnimatorEventWatcher : public ComponentWatcher<Engine::Animator>,
                             public INotifyUserAction<ActionCallback>,
                             public Engine::AnimationEventReceiver {
 public:
  void TriggerEvent() { NotifyUserAction(); }
  void OnAnimationEvent(const Engine::AnimationEvent& event) override;
};

}  // namespace Korvel::MVVM::Watcher
