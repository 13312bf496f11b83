// InvertedToggleEvent: re-raises the changes of the toggle on the same scene object with the
// opposite value, so a "mute" toggle can drive an "enabled" setting. Without a toggle it
// does nothing. Main thread only.
#pragma once

#include "base/event.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/toggle.h"

namespace Korvel {

class InvertedToggleEvent : public Engine::Component {
 public:
  // Raised with !value for each change of the toggle.
  Event<bool> onValueChanged;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnToggleChanged(bool value) { onValueChanged.Invoke(!value); }

  Engine::Ref<Engine::Toggle> toggle_;
};

}  // namespace Korvel
