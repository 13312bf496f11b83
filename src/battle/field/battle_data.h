// Process-wide state of the battle: the live units, the logic frame length and count, the
// scheduler of timed actions, and the battle's two random streams. Defined with the battle's
// other process-wide state in battle_state.cpp: a new engine world puts it back to its start
// (ResetBattleState), all but GameLogicFrame. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/action_main_manager.h"
#include "engine/random_stream.h"

namespace Battle {

class TowerAI;
class BulletAI;
class EnemyAI;

class BattleData {
 public:
  // Logic frames run since the process started; never reset.
  static std::int32_t GameLogicFrame;
  static std::vector<std::shared_ptr<TowerAI>> List_Tower;
  static std::vector<std::shared_ptr<BulletAI>> List_Bullet;
  // Live enemies and neutral towers.
  static std::vector<std::shared_ptr<EnemyAI>> List_Enemy;
  // Length of one logic frame in seconds.
  static float FixFrameLen;
  static std::shared_ptr<ActionMainManager> _ActionMainManager;
  // Draws that change a battle's outcome (the wave item); nothing else draws from it.
  static Engine::RandomStream OutcomeRandom;
  // Cosmetic draws (coin scatter, floating numbers, idle sounds), kept apart so that effects
  // never change a result.
  static Engine::RandomStream CosmeticRandom;

  // Drops every action manager (scripts call it when a battle ends).
  static void Release();
  // Seeds both streams for one battle: the outcome stream with `seed`, the cosmetic stream
  // with a seed made from it. A new world seeds both with 0.
  static void SeedRandom(std::uint32_t seed);
};

}  // namespace Battle
