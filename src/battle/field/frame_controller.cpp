/*
 * Turns uneven rendered frame times into fixed logic frames, then tells the controller how far to
 * blend the drawn positions.
 */
#include "battle/field/frame_controller.h"

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "engine/time.h"

namespace Battle {

void FrameController::Init() {
  AccumilatedTime = 0;
  NextGameTime = 0;
  Interpolation = 0;
  FrameLen = BattleData::FixFrameLen;
}

void FrameController::UpdateLogic() { UpdateLogic(Engine::Time::DeltaTime()); }

void FrameController::UpdateLogic(float frameSeconds) {
  const std::shared_ptr<BattleController> unit = CallUnit.lock();
  // Paused time is not accumulated: resuming runs no missed frames.
  if (unit && unit->PauseGame) return;
  AccumilatedTime += frameSeconds;
  // One call may run several logic frames or none. From zero with FrameLen 0.033, a 0.05 s frame
  // runs two, moves NextGameTime to 0.066 and gives a factor of about 0.52.
  while (AccumilatedTime > NextGameTime) {
    if (unit) unit->FrameUpdateLogic();
    NextGameTime += FrameLen;
    BattleData::GameLogicFrame += 1;
  }
  Interpolation = (AccumilatedTime + FrameLen - NextGameTime) / FrameLen;
  if (unit) unit->UpdateRenderPosition(Interpolation);
}

}  // namespace Battle
