// The battle's process-wide state, defined in one place (battle_state.cpp): BattleData's unit
// lists, logic frame length, action scheduler and random streams, the registered
// MapController and BattleUpdate, and the route search over hex cells with its stamps. A new engine world
// (Engine::Runtime::WorldReset) puts all of it back to its start, so nothing of one world's
// battle meets the next; BattleData::GameLogicFrame alone keeps counting. Main thread only.
#pragma once

namespace Battle {

// Empties the unit lists, drops every action manager, sets the logic frame length back to
// 0.033 s, seeds the battle's random streams with 0, forgets the registered MapController
// and BattleUpdate, and empties the route search and restarts its stamps. Runs on every Engine::Runtime::WorldReset.
void ResetBattleState();

}  // namespace Battle
