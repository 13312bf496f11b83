// UpdateManager: fans the engine's per-frame, after-frame and fixed-step ticks out to
// subscribers that own no scene object (script behaviours route their callbacks here).
// Subscribers run in subscription order; removing takes back the last subscription of an
// equal callback, and a change made during a raise takes effect from the next raise. An
// exception from a subscriber skips the ones after it for that tick and is reported on the
// console by the engine. Subscribing is safe from any thread; raising is main-thread only.
#pragma once

#include "base/event.h"
#include "core/singleton_behaviour.h"

namespace Korvel {

class UpdateManager : public SingletonBehaviour<UpdateManager> {
 public:
  // Raised every frame, in the engine's update phase.
  Event<> OnUpdate;
  // Raised every frame after every update, routine and delayed call of the frame.
  Event<> OnLateUpdate;
  // Raised at every fixed step.
  Event<> OnFixedUpdate;

  // Drops every subscriber of all three events.
  void Reset();

 protected:
  void Update() override { OnUpdate.Invoke(); }
  void LateUpdate() override { OnLateUpdate.Invoke(); }
  void FixedUpdate() override { OnFixedUpdate.Invoke(); }
};

}  // namespace Korvel
