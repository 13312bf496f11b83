#include "battle/field/battle_update.h"

namespace Battle {

void BattleUpdate::Awake() {
  if (!Instance) Instance = Engine::Ref<BattleUpdate>(this);
}

void BattleUpdate::Update() {
  CheckTowerSelect();
  if (_BattleController->IsWorking && _BattleController->_FrameController) {
    _BattleController->_FrameController->UpdateLogic();
  }
}

void BattleUpdate::CheckTowerSelect() {}

}  // namespace Battle
