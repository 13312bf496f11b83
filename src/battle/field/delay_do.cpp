/*
 * Counts a delay in whole logic frames: 0.1 s at 0.033 s per frame fires on the fourth update.
 */
#include "battle/field/delay_do.h"

#include "battle/field/battle_data.h"

void DelayDo::Init(float time, ActionCallback callback) {
  FixPlanTime = time;
  m_scName = "delaydo";
  m_actionCallBackFunction = std::move(callback);
}

void DelayDo::UpdateLogic() {
  FixElapseTime += Battle::BattleData::FixFrameLen;
  if (FixPlanTime <= FixElapseTime) {
    // Disabled first, so the callback already finds the action finished.
    m_bEnable = false;
    if (m_actionCallBackFunction) m_actionCallBackFunction();
  }
}
