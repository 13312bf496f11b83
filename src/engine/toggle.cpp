#include "engine/toggle.h"

namespace Engine {

void Toggle::SetIsOn(bool value) {
  if (isOn_ == value) return;
  isOn_ = value;
  onValueChanged.Invoke(value);
}

bool Toggle::Click() {
  if (!interactable_ || !IsActiveAndEnabled()) return false;
  SetIsOn(!isOn_);
  return true;
}

}  // namespace Engine
