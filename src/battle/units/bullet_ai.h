// BulletAI: the logic of one projectile fired by a tower (TowerAI.AddBulletAi). It flies in a
// straight line from wall to wall (reflecting), in an arc to a point at its target, or as a
// beam held on one enemy; finds the enemies it hits; computes damage with pass-through
// fall-off and critical hits; applies it, and its tower's slow, stun and burn; and removes
// itself once. The battle loop calls UpdateFrameLogic once per logic frame (two steps). Damage
// is dealt in the logic frame where the hit, explosion or landing happens; effects follow when
// their assets load, and one that never loads loses only the visual. Plain object, always held
// by a shared_ptr. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/action_manager.h"
#include "battle/field/battle_unit.h"
#include "battle/units/enum_fly_type.h"
#include "engine/line_renderer.h"
#include "engine/ref.h"
#include "engine/vector.h"

namespace table {
struct BulletDefine;
}  // namespace table

namespace Battle {

class EnemyAI;
class TowerAI;

class BulletAI : public BattleUnit, public std::enable_shared_from_this<BulletAI> {
 public:
  BulletAI();

  std::weak_ptr<TowerAI> TowerAi;
  std::int32_t ReflectCount = 0;
  std::int32_t PassBulletBuffCount = 0;
  std::int32_t CritNum = 0;
  std::int32_t LineBulletChangeCount = 15;
  std::int32_t PassBulletHitCount = 0;
  Engine::Vector3 CurrentDir;
  Engine::Vector3 ReflectDir;
  Engine::Vector3 StartPoint;
  Engine::Vector3 EndPoint;
  Engine::Vector3 MiddlePos;
  float MoveSpeed = 0;
  float CheckRange = 0;
  float ExplosionAddRange = 0;
  float ExplosionRange = 0;
  float DamageValue = 0;
  float DoubleBulletPercent = 1;
  float OriginDamageValue = 0;
  float CritPercent = 0;
  bool PassBullet = false;
  bool StartMove = false;
  std::int32_t mask = 0;
  std::vector<std::shared_ptr<EnemyAI>> targetList;
  EnumFlyType FlyType = EnumFlyType::Line;
  Engine::Ref<Engine::LineRenderer> Line;
  std::shared_ptr<EnemyAI> PointBulletTarget;
  bool ReachTarget = false;
  bool HasSlow = false;
  bool HasBurn = false;
  bool StartDamage = false;
  bool DestorySymbol = false;
  float DamageSharp = 0.2f;
  float TotalTime = 0;
  float BulletFlyStartTime = 0;
  std::shared_ptr<ActionManager> _ActionManager;
  std::int32_t tempIntNum = 0;
  // BulletDefine.Id of the firing tower's bullet, kept at firing for when the tower is gone.
  std::int32_t BulletId = 0;

  // A new action manager, registered with the battle's scheduler.
  void Init();
  // Two update steps; a bullet removed in the first takes no second.
  virtual void UpdateFrameLogic();
  void Moving();
  void LineMoving();
  void ParabolaMoving();
  void LineFollowMoving();
  // The first wall ahead of a line bullet; sets EndPoint and ReflectDir. Zero without a wall.
  Engine::Vector3 RayCheckBeforeMove();
  // The next wall after a reflection.
  Engine::Vector3 RayCheckInMove();
  void OutLineDestory();
  void CheckDamage();
  void EnemyDamge(Engine::Vector3 center, const std::vector<std::shared_ptr<EnemyAI>>& enemyList);
  // The landing of an arc: damage to everything in its radius, then the effect.
  void CastDamage();
  void CheckAddBuff(const std::shared_ptr<EnemyAI>& enemyAi);
  void ChangeLineWith(std::int32_t count);
  // Narrows the beam away and removes the bullet.
  void HideLine();
  // Removes the bullet once: stops its beam effect, leaves the bullet list, releases its object.
  void DestoryBullet();
  void StopLaszerHitTarget();
  // Whether DestoryBullet has run.
  bool Removed() const { return removed_; }

 private:
  // One critical-hit draw from the battle's stream; multiplies `damage` and shows the number.
  bool RollCrit(float& damage, float passFactor, const EnemyAI& enemy);
  // Damage `amount` to `enemy`, credited to the firing tower and told to the journal.
  void Hurt(const std::shared_ptr<EnemyAI>& enemy, float amount, bool crit);
  // The explosion of a line bullet around `center`, then its effect over `trigger`.
  void Explode(Engine::Vector3 center, float damage, float passFactor, bool crit,
               const std::shared_ptr<EnemyAI>& trigger, const std::vector<std::shared_ptr<EnemyAI>>& enemyList);
  const table::BulletDefine* Definition() const;
  // The effect name of the bullet's effect row: model + "a", "b" (slow) or "c" (burn).
  std::string EffectName(const std::string& model) const;
  void ShowEffect(const std::string& address, Engine::Vector3 position, Engine::Transform* parent, float lifetime);

  bool removed_ = false;
  // The direction the object was last turned to.
  Engine::Vector3 facing_;
  // The logic frame (LogicFrameCount) in which a beam whose enemy has gone fades.
  std::int32_t hideFrame_ = 0;
};

}  // namespace Battle
