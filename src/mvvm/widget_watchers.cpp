/*
 * Pushes model values into widgets: most OnValueChanged methods hand their value to a setter of
 * Target and do nothing while Target is empty. GameObjectActiveWatcher acts on its own scene
 * object instead, and AnimatorEventWatcher works the other way, turning an animation event into
 * TriggerEvent.
 */
#include "mvvm/widget_watchers.h"

#include <utility>

#include "base/text.h"
#include "engine/scene_object.h"

namespace Korvel::MVVM::Watcher {

void GameObjectActiveWatcher::OnValueChanged(bool value) { sceneObject().SetActive(value); }

void ToggleValueWatcher::OnValueChanged(bool value) {
  if (Target) Target->SetIsOn(value);
}

void SliderValueWatcher::OnValueChanged(float value) {
  if (Target) Target->SetValue(value);
}

void DropdownValueWatcher::OnValueChanged(int index) {
  if (Target) Target->SetValue(index);
}

void DropdownOptionsWatcher::OnValueChanged(ListValue options) {
  if (!Target) return;
  // Clearing comes first so that the new options replace the old ones instead of joining them.
  Target->ClearOptions();
  if (options) Target->AddOptions(*options);
}

void InputFieldValueWatcher::OnValueChanged(std::string text) {
  if (Target) Target->SetText(std::move(text));
}

void TMPInputFieldValueWatcher::OnValueChanged(std::string text) {
  if (Target) Target->SetText(std::move(text));
}

void TextValueWatcher::OnValueChanged(int value) {
  if (Target) Target->SetText(GroupedNumberText(value));
}

void TextValueWatcher::OnValueChanged(std::string text) {
  if (Target) Target->SetText(std::move(text));
}

void TMPTextValueWatcher::OnValueChanged(std::string text) {
  if (Target) Target->SetText(std::move(text));
}

void AnimatorPlayWatcher::OnValueChanged(std::string state) {
  if (!Target) return;
  if (state.empty()) {
    Target->SetEnabled(false);
    return;
  }
  // Enabled before Play because an earlier empty state may have left the animator disabled.
  Target->SetEnabled(true);
  Target->Play(state, -1, 0);
}

// Events with other function names are ignored.
void AnimatorEventWatcher::OnAnimationEvent(const Engine::AnimationEvent& event) {
  if (event.functionName == "TriggerEvent") TriggerEvent();
}

}  // namespace Korvel::MVVM::Watcher
