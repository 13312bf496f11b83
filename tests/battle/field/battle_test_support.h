// Shared pieces of the battle field tests: a fresh engine world and battle state per test,
// and probe units that record what the logic frame did to them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/field/battle_data.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/console.h"
#include "engine/runtime.h"

namespace BattleTest {

// Empties the process-wide battle state so each test starts from a clean battle.
inline void ResetBattleData() {
  Battle::BattleData::List_Tower.clear();
  Battle::BattleData::List_Bullet.clear();
  Battle::BattleData::List_Enemy.clear();
  Battle::BattleData::Release();
  Battle::BattleData::FixFrameLen = 0.033f;
}

// A world and a clean battle for one test.
struct BattleWorld {
  BattleWorld() {
    ResetBattleData();
    Engine::Console::ClearEntries();
    runtime.emplace();
  }
  ~BattleWorld() {
    ResetBattleData();
    runtime.reset();
  }
  std::optional<Engine::Runtime> runtime;
};

// Units whose logic step appends to a journal and may run an extra action.
template <typename Base>
class ProbeUnit : public Base {
 public:
  ProbeUnit(std::string tag, std::vector<std::string>& journal) : tag_(std::move(tag)), journal_(&journal) {}
  void UpdateFrameLogic() override {
    journal_->push_back(tag_);
    if (onStep) onStep();
  }
  std::function<void()> onStep;

 private:
  std::string tag_;
  std::vector<std::string>* journal_;
};

using ProbeEnemy = ProbeUnit<Battle::EnemyAI>;
using ProbeBullet = ProbeUnit<Battle::BulletAI>;
using ProbeTower = ProbeUnit<Battle::TowerAI>;

}  // namespace BattleTest
