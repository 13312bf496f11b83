// An enemy or a neutral tower on the field. This is the seam the battle field needs: the
// fields the map loader sets on a neutral tower and the preparation of its set-up; walking,
// statuses, buffs and effects are built on it by the enemy behaviour. Main thread only.
#pragma once

#include <cstdint>

#include "battle/field/battle_unit.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

namespace Battle {

class EnemyAI : public BattleUnit {
 public:
  std::int32_t EnemyNum = 0;
  // MonsterDefine id of a walking enemy; for a neutral tower, the id of its map brush.
  std::int32_t MonsterId = 0;
  // Cell coordinates (PosX, PosY) of a neutral tower.
  Engine::Vector2 Pos;
  float Blood = 0;
  float BloodMax = 0;
  bool CommonTarget = false;
  bool IsNeutralTower = false;
  bool OnceSymbol = true;
  // The health bar's scene object; empty until its asset has loaded.
  Engine::Ref<Engine::SceneObject> BloodBarObj;

  // Takes the neutral tower's object, health and cell.
  virtual void InitNeutralEnemy(const Engine::Ref<Engine::SceneObject>& enemyObj, float blood,
                                Engine::Vector2 pos) {
    UnitObj = enemyObj;
    OnceSymbol = true;
    Blood = BloodMax = blood;
    IsNeutralTower = true;
    Pos = pos;
  }

  // One logic frame of the unit.
  virtual void UpdateFrameLogic() {}
};

}  // namespace Battle
