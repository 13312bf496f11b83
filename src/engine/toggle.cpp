/*
 * Changes the on/off state under the rules of an optional group, which is ignored while it is not
 * active and enabled.
 */
#include "engine/toggle.h"

#include "engine/toggle_group.h"

namespace Engine {

void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  ToggleGroup* group = group_ && group_->IsActiveAndEnabled() ? group_.Get() : nullptr;
  if (!value && group && !group->allowSwitchOff && !group->AnyTogglesOnBesides(*this)) return;
  isOn_ = value;
  // isOn_ is already set here, and the others' events come before this toggle's own.
  if (value && group) group->NotifyToggleOn(*this, notify);
  if (notify) onValueChanged.Invoke(value);
}

void Toggle::SetGroup(Ref<ToggleGroup> group) {
  if (group_ == group) return;
  if (group_) group_->UnregisterToggle(*this);
  group_ = group;
  if (group_) group_->RegisterToggle(*this);
}

bool Toggle::Click() {
  if (!IsUsable()) return false;
  const bool was = isOn_;
  SetIsOn(!isOn_);
  // Compared afresh because the group may have refused the change.
  return isOn_ != was;
}

void Toggle::OnPointerClick(PointerEvent&) { Click(); }

void Toggle::OnDestroy() { SetGroup({}); }

}  // namespace Engine
