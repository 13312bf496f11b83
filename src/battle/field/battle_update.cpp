#include "battle/field/battle_update.h"

#include <exception>

namespace Battle {

std::shared_ptr<BattleController> BattleUpdate::CurrentController() {
  BattleUpdate* driver = Instance.Get();
  return driver ? driver->_BattleController : nullptr;
}

void BattleUpdate::Awake() {
  if (!Instance) Instance = Engine::Ref<BattleUpdate>(this);
}

void BattleUpdate::Update() {
  CheckTowerSelect();
  if (_BattleController->IsWorking && _BattleController->_FrameController) {
    // The engine reports the error and goes on with the frame; the battle keeps its text,
    // so whoever drives it learns that an operation stopped half-way.
    try {
      _BattleController->_FrameController->UpdateLogic();
    } catch (const std::exception& error) {
      _BattleController->RecordError(error.what());
      throw;
    }
  }
}

void BattleUpdate::CheckTowerSelect() { _BattleController->TapCheck(Mask, false); }

}  // namespace Battle
