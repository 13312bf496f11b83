// Shared pieces of the battle field tests: a fresh engine world per test, which starts the
// battle's process-wide state over (Battle::ResetBattleState runs on every new world), and
// probe units that record what the logic frame did to them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/console.h"
#include "engine/runtime.h"

namespace BattleTest {

// A world and a clean battle for one test.
struct BattleWorld {
  BattleWorld() {
    Engine::Console::ClearEntries();
    runtime.emplace();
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
