#include "battle/field/battle_data.h"

namespace Battle {

// The state itself is defined, with the rest of the battle's process-wide state, in
// battle_state.cpp.
void BattleData::Release() { _ActionMainManager->Release(); }

}  // namespace Battle
