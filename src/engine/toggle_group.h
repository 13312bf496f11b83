// ToggleGroup: keeps at most one of its toggles on (radio buttons). With allowSwitchOff the
// one that is on may be turned off, leaving none on. Main thread only.
#pragma once

#include <vector>

#include "engine/component.h"
#include "engine/ref.h"

namespace Engine {

class Toggle;

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  // The live toggles of the group that are on, in the order they joined.
  std::vector<Ref<Toggle>> ActiveToggles() const;
  bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
  // Turns every toggle off, even when switching off is not allowed.
  void SetAllTogglesOff(bool notify = true);

  // Called by toggles: joining, leaving, and turning on (the others go off).
  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  void NotifyToggleOn(Toggle& toggle, bool notify);
  bool AnyTogglesOnBesides(const Toggle& toggle) const;

  const std::vector<Ref<Toggle>>& Toggles() const { return toggles_; }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace Engine
