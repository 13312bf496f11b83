/*
 * Keeps the list of member toggles and switches them off on request. Toggle::Set asks
 * AnyTogglesOnBesides before going off and calls NotifyToggleOn after going on; the calls back
 * into the toggles pass through the same Set.
 */
#include "engine/toggle_group.h"

#include <algorithm>

#include "engine/toggle.h"

namespace Engine {

std::vector<Ref<Toggle>> ToggleGroup::ActiveToggles() const {
  std::vector<Ref<Toggle>> on;
  for (const auto& toggle : toggles_) {
    if (toggle && toggle->IsOn()) on.push_back(toggle);
  }
  return on;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool allowed = allowSwitchOff;
  // Toggle::Set would otherwise refuse to turn off the last one that is on.
  allowSwitchOff = true;
  for (const auto& toggle : ActiveToggles()) {
    if (notify) {
      toggle->SetIsOn(false);
    } else {
      toggle->SetIsOnWithoutNotify(false);
    }
  }
  allowSwitchOff = allowed;
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  const Ref<Toggle> ref(&toggle);
  if (std::find(toggles_.begin(), toggles_.end(), ref) == toggles_.end()) toggles_.push_back(ref);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) { std::erase(toggles_, Ref<Toggle>(&toggle)); }

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
  const bool allowed = allowSwitchOff;
  allowSwitchOff = true;  // the others may go off: this one is on
  // ActiveToggles returns a copy, so a listener that makes a toggle join or leave does not disturb
  // this loop.
  for (const auto& other : ActiveToggles()) {
    if (other.Get() == &toggle) continue;
    if (notify) {
      other->SetIsOn(false);
    } else {
      other->SetIsOnWithoutNotify(false);
    }
  }
  allowSwitchOff = allowed;
}

bool ToggleGroup::AnyTogglesOnBesides(const Toggle& toggle) const {
  return std::any_of(toggles_.begin(), toggles_.end(),
                     [&](const Ref<Toggle>& other) { return other && other.Get() != &toggle && other->IsOn(); });
}

}  // namespace Engine
