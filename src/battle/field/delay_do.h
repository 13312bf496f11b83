// A delayed call: counts logic frames of BattleData::FixFrameLen as a float sum and, once the
// sum reaches the planned delay, disables itself and invokes its callback. Main thread only.
#pragma once

#include "battle/field/base_action.h"

class DelayDo : public BaseAction {
 public:
  float FixPlanTime = 0.0f;
  float FixElapseTime = 0.0f;

  // Plans the call `time` seconds ahead and names the action "delaydo". The elapsed time is
  // kept, so re-initialising a used action counts on from where it was.
  void Init(float time, ActionCallback callback);

  void UpdateLogic() override;
};
