#include "battle/field/battle_data.h"

namespace Battle {

// The state itself is defined, with the rest of the battle's process-wide state, in
// battle_state.cpp.
void BattleData::Release() { _ActionMainManager->Release(); }

void BattleData::SeedRandom(std::uint32_t seed) {
  OutcomeRandom.InitState(seed);
  // Any fixed, different seed serves: the streams must not repeat each other's draws.
  CosmeticRandom.InitState(seed ^ 0x9E3779B9u);
}

}  // namespace Battle
