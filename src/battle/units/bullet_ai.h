// A bullet in flight. This is the seam the battle field needs (a battle unit run once per
// logic frame); flight, hits and damage are built on it by the bullet behaviour.
// Main thread only.
#pragma once

#include <memory>

#include "battle/field/battle_unit.h"

namespace Battle {

class TowerAI;

class BulletAI : public BattleUnit {
 public:
  // The firing tower.
  std::weak_ptr<TowerAI> TowerAi;

  // One logic frame of the bullet.
  virtual void UpdateFrameLogic() {}
};

}  // namespace Battle
