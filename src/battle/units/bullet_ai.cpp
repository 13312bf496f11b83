/*
 * Moves a tower's projectile in fixed logic steps and deals its damage. UpdateFrameLogic runs the
 * steps and Moving picks the flight: a line searches for enemies on its way through EnemyDamge and
 * may Explode, an arc hurts once on landing in CastDamage, and a beam hurts its one target in
 * pulses. All three share RollCrit, Hurt and CheckAddBuff, and end in DestoryBullet, whose
 * removed_ flag stops further steps. LogicPosition is the position that decides hits; the scene
 * object only follows it.
 */
#include "battle/units/bullet_ai.h"

#include <algorithm>
#include <cmath>

#include "assets/addressable_manager.h"
#include "audio/audio_manager.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/enemy_index.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/tower_ai.h"
#include "battle/units/xmath.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/quaternion.h"
#include "table/config.h"

namespace Battle {
namespace {

constexpr std::int32_t kWallMask = 512;
constexpr float kWallRay = 1000.0f;
constexpr float kLandingEffectSeconds = 2.3f;

std::shared_ptr<BattleController> Controller() { return BattleUpdate::CurrentController(); }
bool Paused() { return BattleUpdate::CurrentPaused(); }

// Drops the height, so ranges are measured on the ground plane.
Engine::Vector3 Flat(Engine::Vector3 v) { return {v.x, 0, v.z}; }

// A unit that has left play counts as gone at once: its object goes at a time set by the
// rendered frames, and logic must not depend on those.
bool IsLive(const std::shared_ptr<EnemyAI>& enemy) { return EnemyAI::InPlay(enemy); }

bool Listed(const std::vector<std::shared_ptr<EnemyAI>>& list, const std::shared_ptr<EnemyAI>& enemy) {
  return std::find(list.begin(), list.end(), enemy) != list.end();
}

}  // namespace

// No shared_ptr owns the bullet yet during construction, so Init must not use shared_from_this or
// weak_from_this.
BulletAI::BulletAI() { Init(); }

void BulletAI::Init() {
  _ActionManager = std::make_shared<ActionManager>();
  if (BattleData::_ActionMainManager) BattleData::_ActionMainManager->AddActionManager(_ActionManager);
}

// A beam that lost its target in frame 100 has hideFrame_ 101: it stays through the rest of frame
// 100 and is removed by the first call in frame 101. Without a current battle there is no frame to
// wait for, and it goes at once.
void BulletAI::UpdateFrameLogic() {
  if (DestorySymbol && !removed_ && hideFrame_ != 0) {
    const std::shared_ptr<BattleController> battle = Controller();
    if (!battle || battle->LogicFrameCount >= hideFrame_) {
      HideLine();
      return;
    }
  }
  // The conditions are tested again before the second step, because the first may have removed the
  // bullet or changed the state of the battle. Each step covers a full FixFrameLen, so a line
  // bullet flies 2 * FixFrameLen * MoveSpeed per call.
  for (int step = 0; step < 2; ++step) {
    if (removed_ || Paused() || !StartMove || !ObjectLive()) return;
    Moving();
  }
}

void BulletAI::Moving() {
  switch (FlyType) {
    case EnumFlyType::LineFollow:
      LineFollowMoving();
      break;
    case EnumFlyType::Parabola:
      ParabolaMoving();
      break;
    case EnumFlyType::Line:
      LineMoving();
      break;
  }
  if (!removed_) OutLineDestory();
}

void BulletAI::OutLineDestory() {
  // The logic position: the drawn one lags behind by the render interpolation.
  const Engine::Vector3 p = LogicPosition;
  // Applies to every flight type; height is not tested. A position exactly on a limit, such as x =
  // 600, is still inside.
  if (p.x > 600 || p.x < -300 || p.z > 300 || p.z < -900) DestoryBullet();
}

// With reflections left the leg ends at the wall itself, where LineMoving turns the bullet; with
// none left it runs 100 past the wall. If the ray finds no wall, or CurrentDir is zero, EndPoint
// and ReflectDir keep their values, and LineMoving removes a bullet whose EndPoint is still zero.
Engine::Vector3 BulletAI::RayCheckBeforeMove() {
  targetList.clear();
  mask = kWallMask;
  const Engine::Vector3 dir = CurrentDir.Normalized();
  Engine::RaycastHit hit;
  if (!(dir == Engine::Vector3::zero()) && Engine::Physics::Raycast(LogicPosition, dir, hit, kWallRay, mask) &&
      hit.collider->sceneObject().CompareTag("wall")) {
    EndPoint = ReflectCount > 0 ? hit.point : hit.point + dir * 100.0f;
    ReflectDir = Engine::Vector3::Reflect(CurrentDir, hit.normal);
  }
  return EndPoint;
}

// Casts along ReflectDir from LogicPosition, so LineMoving must have put the bullet on the wall
// first. Clearing targetList lets the new leg hit enemies that the last one already hit.
Engine::Vector3 BulletAI::RayCheckInMove() {
  targetList.clear();
  mask = kWallMask;
  const Engine::Vector3 dir = ReflectDir.Normalized();
  Engine::RaycastHit hit;
  if (!(dir == Engine::Vector3::zero()) && Engine::Physics::Raycast(LogicPosition, dir, hit, kWallRay, mask) &&
      hit.collider->sceneObject().CompareTag("wall")) {
    EndPoint = hit.point;
    // CurrentDir has to take the old ReflectDir before the next line replaces it with the
    // direction after the coming wall. Without a hit, both directions and EndPoint stay as they
    // were.
    CurrentDir = ReflectDir;
    ReflectDir = Engine::Vector3::Reflect(ReflectDir, hit.normal);
  }
  return EndPoint;
}

// Flies one step along the leg from StartPoint to EndPoint. The leg ends when the distance flown
// including this step is no longer below its length: on a leg of 50 with 48 flown, a step of 3
// gives 51, so the bullet is put exactly on EndPoint instead of past it. The step that ends a leg
// makes no damage check.
void BulletAI::LineMoving() {
  // From the logic position, not the drawn one: the step must not depend on the frame rate.
  const Engine::Vector3 p = LogicPosition;
  const Engine::Vector3 dir = CurrentDir.Normalized();
  const Engine::Vector3 step = dir * BattleData::FixFrameLen * MoveSpeed;
  Engine::SceneObject* object = UnitObj.Get();
  if (EndPoint == Engine::Vector3::zero()) {
    DestoryBullet();
  } else if (((p - StartPoint) + step).Magnitude() < (EndPoint - StartPoint).Magnitude()) {
    LogicPosition = p + step;
    if (object != nullptr) object->transform().SetLocalPosition(LogicPosition);
    CheckDamage();
  } else {
    LogicPosition = EndPoint;
    if (object != nullptr) object->transform().SetLocalPosition(EndPoint);
    StartMove = false;
    // The new leg is measured from here. EndPoint must be copied before RayCheckInMove overwrites
    // it.
    StartPoint = EndPoint;
    if (ReflectCount <= 0) {
      DestoryBullet();
    } else {
      ReflectCount -= 1;
      EndPoint = RayCheckInMove();
      // After the last reflection the leg runs on 1000 past the next wall, in the new
      // direction: along the old one the leg's end would lie behind the bullet, and it would
      // jump there when the leg's length had been flown.
      if (ReflectCount == 0) EndPoint = EndPoint + CurrentDir.Normalized() * 1000.0f;
      StartMove = true;
    }
  }
  // Turned only when the direction changes (at a wall): it is the same for a whole leg.
  if (Engine::SceneObject* shown = UnitObj.Get(); shown != nullptr && !(dir == Engine::Vector3::zero()) && !(dir == facing_)) {
    // The object is fetched again because DestoryBullet may have released it above. dir was taken
    // before a reflection, so the turn shows on the first step of the new leg.
    shown->transform().SetRotation(Engine::Quaternion::LookRotation(dir));
    facing_ = dir;
  }
}

void BulletAI::CheckDamage() { EnemyDamge(Flat(LogicPosition), BattleData::List_Enemy); }

const table::BulletDefine* BulletAI::Definition() const { return BattleTables().GetBulletById(BulletId); }

// Burn wins when the bullet has both: a model "x" with slow and burn gives "xc".
std::string BulletAI::EffectName(const std::string& model) const {
  return model + (HasBurn ? "c" : HasSlow ? "b" : "a");
}

// A draw below CritPercent is a critical hit. With passFactor 1, a damage of 10 becomes 60 at
// CritNum 1 and 75.6 at CritNum 2. On a miss damage is left unchanged.
bool BulletAI::RollCrit(float& damage, float passFactor, const EnemyAI& enemy) {
  // The draw is made for every hit, so the stream advances the same way whatever the outcome.
  if (BattleData::OutcomeRandom.Value() >= CritPercent) return false;
  damage = damage * 6.0f * std::pow(1.26f, static_cast<float>(CritNum - 1)) * passFactor;
  const std::shared_ptr<BattleController> battle = Controller();
  if (battle && battle->CritNum && damage > 0) {
    Engine::Vector3 screen = Engine::Vector3::zero();
    if (const Engine::Ref<Engine::Camera> camera = Engine::Camera::main()) {
      const Engine::Vector3 at = enemy.UnitObj ? enemy.UnitObj->transform().LocalPosition() : enemy.LogicPosition;
      screen = camera->WorldToScreenPoint(at);
    }
    // This CritNum is the battle's callback, not the bullet's count. It gets the damage cut to a
    // whole number, 75 for 75.6, and a zero screen position when there is no main camera.
    battle->CritNum(static_cast<std::int32_t>(damage), screen);
  }
  return true;
}

// Health and status are read before ChangeHp, which can change both. An enemy that was already
// dead or out of play still gets the call but is not reported to the journal. The tower may be
// gone by now, in which case null is passed on.
void BulletAI::Hurt(const std::shared_ptr<EnemyAI>& enemy, float amount, bool crit) {
  const float before = enemy->Blood;
  const bool open = enemy->CurrentStatus != EnumEnemyStatus::Death && !enemy->HasLeftPlay();
  const std::shared_ptr<TowerAI> tower = TowerAi.lock();
  enemy->ChangeHp(amount, tower);
  if (!open) return;
  if (const std::shared_ptr<BattleController> battle = Controller()) {
    // The last argument is the health really lost, between 0 and what the enemy had: a hit that
    // takes 30 health to -20 reports 30, not 50.
    battle->Journal.Hit.Invoke(tower.get(), *enemy, amount, crit, std::max(0.0f, std::min(before, before - enemy->Blood)));
  }
}

// Hurts the enemies within CheckRange of center. A bullet that does not pass through is removed at
// its first hit, a passing one at hit b + 2, so with b = 1 at the third.
void BulletAI::EnemyDamge(Engine::Vector3 center, const std::vector<std::shared_ptr<EnemyAI>>& enemyList) {
  const std::int32_t b = PassBulletBuffCount;
  // Walked by index: a kill may change the list. The distance first: most enemies are far
  // from the bullet.
  const auto near = [&](Engine::Vector3 position) { return WithinDistance(Flat(position), center, CheckRange); };
  EnemyIndex::ForEachNear(enemyList, center, CheckRange, near, [&](std::size_t i) {
    // Held from here: a kill may grow the list and move its entries.
    const std::shared_ptr<EnemyAI> enemy = enemyList[i];
    // The bullet stays within range of an enemy for several steps; without targetList it would
    // hurt it again in each of them.
    if (!IsLive(enemy) || Listed(targetList, enemy)) return true;
    if (enemy->IsNeutralTower && !enemy->CommonTarget) return false;
    float v = 1;
    // The factor falls with each enemy passed and its start grows with b. With b = 1 the hits get
    // 1, 0.55 and 0.3025; with b = 2 the first gets 1.125 squared, about 1.27, and each later one
    // 0.6 of the one before.
    if (PassBullet && PassBulletHitCount < b + 2) {
      const float base = 1.0f + static_cast<float>(b - 1) * 0.125f;
      v = base * base * std::pow(static_cast<float>(b) / 20.0f + 0.5f, static_cast<float>(PassBulletHitCount));
    }
    float d = DamageValue * DoubleBulletPercent;
    const bool crit = RollCrit(d, v, *enemy);
    if (ExplosionRange > 0) {
      Explode(center, d, v, crit, enemy, enemyList);
      // Explode may have removed the bullet, so removed_ is tested before the search goes on.
      return !removed_ && PassBullet;
    }
    PassBulletHitCount += 1;
    if (enemy->EffectCtr) enemy->EffectCtr->SetEffect(MonsterEffectType::Hit);
    if (d > 0) Hurt(enemy, d * v, crit);
    targetList.push_back(enemy);
    if (enemy->EffectCtr) enemy->EffectCtr->PlayHitEffect();
    // Only survivors get buffs; a killed enemy has nothing left to slow or burn.
    if (enemy->Blood > 0) CheckAddBuff(enemy);
    if (PassBulletHitCount >= b + 2 || !PassBullet) {
      DestoryBullet();
      return false;
    }
    return true;
  });
}

// Counts as one hit for the pass-through limit, however many enemies it reaches. The caller's
// single critical draw holds for all of them, unlike CastDamage, which draws for each enemy.
void BulletAI::Explode(Engine::Vector3 center, float damage, float passFactor, bool crit,
                       const std::shared_ptr<EnemyAI>& trigger,
                       const std::vector<std::shared_ptr<EnemyAI>>& enemyList) {
  const table::BulletDefine* define = Definition();
  const table::BulletEffectDefine* effect = define ? BattleTables().GetBulletEffectById(define->EffectId) : nullptr;
  // The damage is dealt now, in this logic frame; the effect follows when its asset loads.
  PassBulletHitCount += 1;
  if (effect != nullptr) Korvel::Audio::AudioManager::Instance()->PlayOneShotName(effect->SoundEffect);
  const auto near = [&](Engine::Vector3 position) { return WithinDistance(Flat(position), center, ExplosionRange); };
  EnemyIndex::ForEachNear(enemyList, center, ExplosionRange, near, [&](std::size_t i) {
    const std::shared_ptr<EnemyAI> enemy = enemyList[i];
    // targetList is not consulted here, so a later explosion of the same bullet can hurt an enemy
    // again. Adding the enemies to it below only keeps them from triggering another explosion on
    // this leg.
    if (!IsLive(enemy)) return true;
    if (trigger->EffectCtr) trigger->EffectCtr->SetEffect(MonsterEffectType::Hit);
    if (damage > 0) Hurt(enemy, damage * passFactor, crit);
    if (enemy->EffectCtr) enemy->EffectCtr->PlayHitEffect();
    if (enemy->Blood > 0) CheckAddBuff(enemy);
    targetList.push_back(enemy);
    return true;
  });
  if (effect != nullptr) {
    // Read now, because DestoryBullet at the end releases UnitObj, while the asset may load later.
    Engine::Transform* parent = UnitObj ? UnitObj->transform().Parent() : nullptr;
    // Held weakly so that a pending load does not keep the enemy alive; if it or its object is
    // gone by then, the effect appears at the position saved in fallback.
    const std::weak_ptr<EnemyAI> at = trigger;
    const Engine::Vector3 fallback = trigger->LogicPosition;
    const float lifetime = effect->ShowTime;
    Engine::Ref<Engine::Transform> parentRef = parent;
    AddressableManager::LoadAssetAsync(EffectName(effect->EffectModel))
        .Completed()
        .Add(weak_from_this(), [at, fallback, lifetime, parentRef](BulletAI&, const AddressableManager::TemplateHandle& handle) {
          if (!handle.Result()) return;
          const std::shared_ptr<EnemyAI> enemy = at.lock();
          Engine::Ref<Engine::SceneObject> clone = CloneTemplate(*handle.Result(), parentRef.Get());
          clone->transform().SetLocalScale(Engine::Vector3::one());
          clone->transform().SetLocalRotation(Engine::Quaternion::identity());
          clone->transform().SetLocalPosition(enemy && enemy->UnitObj ? enemy->UnitObj->transform().LocalPosition()
                                                                      : fallback);
          DisposeObject(clone, lifetime);
        });
  }
  if (PassBulletHitCount >= PassBulletBuffCount + 2 || !PassBullet) DestoryBullet();
}

// BulletFlyStartTime holds the flight time so far, not a start time. It grows by 0.45 of
// FixFrameLen a step, so by 0.9 over the two steps of a frame, and divided by TotalTime it gives
// the place on the curve from 0 to 1.
void BulletAI::ParabolaMoving() {
  if (ReachTarget) return;
  BulletFlyStartTime += BattleData::FixFrameLen * 0.45f;
  Engine::SceneObject* object = UnitObj.Get();
  // Tested before the division below, so a TotalTime of 0 lands at once instead of dividing by
  // zero. ReachTarget keeps the landing from happening twice.
  if (TotalTime <= BulletFlyStartTime) {
    ReachTarget = true;
    LogicPosition = EndPoint;
    if (object != nullptr) object->transform().SetPosition(EndPoint);
    CastDamage();
    return;
  }
  const Engine::Vector3 at = XOffsetFly::BezierFly(StartPoint, MiddlePos, EndPoint, BulletFlyStartTime / TotalTime);
  if (object != nullptr) object->transform().SetPosition(at);
  LogicPosition = at;
}

void BulletAI::CastDamage() {
  const table::BulletDefine* define = Definition();
  const table::BulletEffectDefine* effect = define ? BattleTables().GetBulletEffectById(define->EffectId) : nullptr;
  // The landing hurts now, in this logic frame; the effect follows when its asset loads, and
  // a missing one loses only the visual.
  const Engine::Vector3 center = Flat(EndPoint);
  const float radius = ExplosionRange + ExplosionAddRange;
  // A copy, because a kill may change List_Enemy during the loop. IsLive is tested as each enemy's
  // turn comes, which skips those that left play through an earlier hit.
  const std::vector<std::shared_ptr<EnemyAI>> enemies = BattleData::List_Enemy;
  for (const std::shared_ptr<EnemyAI>& enemy : enemies) {
    if (!enemy || !WithinDistance(Flat(enemy->LogicPosition), center, radius) || !IsLive(enemy)) continue;
    float d = DamageValue * DoubleBulletPercent;
    const bool crit = RollCrit(d, 1.0f, *enemy);
    if (enemy->EffectCtr) enemy->EffectCtr->SetEffect(MonsterEffectType::Hit);
    Hurt(enemy, d, crit);
    if (enemy->Blood > 0) CheckAddBuff(enemy);
  }
  if (effect != nullptr) {
    const Engine::Vector3 end = EndPoint;
    Engine::Ref<Engine::Transform> parent = UnitObj ? UnitObj->transform().Parent() : nullptr;
    AddressableManager::LoadAssetAsync(EffectName(effect->EffectModel))
        .Completed()
        .Add(weak_from_this(), [end, parent](BulletAI&, const AddressableManager::TemplateHandle& handle) {
          if (!handle.Result()) return;
          Engine::Ref<Engine::SceneObject> clone = CloneTemplate(*handle.Result(), parent.Get());
          clone->transform().SetPosition(end);
          DisposeObject(clone, kLandingEffectSeconds);
        });
    Korvel::Audio::AudioManager::Instance()->PlayOneShotName(effect->SoundEffect);
  }
  DestoryBullet();
}

// Hurts the target each time DamageSharp runs out and redraws the beam on every step, also between
// pulses.
void BulletAI::LineFollowMoving() {
  const std::shared_ptr<EnemyAI> enemy = PointBulletTarget;
  if (!IsLive(enemy)) {
    // Also a beam that never dealt damage: it would otherwise stay in the list for good. The
    // removal runs in the next logic frame, as a delayed action of 0.01 s would, without
    // making one.
    if (!DestorySymbol) {
      DestorySymbol = true;
      const std::shared_ptr<BattleController> battle = Controller();
      // The + 1 also keeps the value off 0, which UpdateFrameLogic reads as no removal planned.
      // DestorySymbol lets this run once, so later steps cannot push the frame back.
      hideFrame_ = (battle ? battle->LogicFrameCount : 0) + 1;
    }
    return;
  }
  StartDamage = true;
  DamageSharp -= BattleData::FixFrameLen;
  if (DamageSharp <= 0) {
    // Each pulse strengthens the beam up to LineBulletChangeCount. The first deals 0.4 of the
    // damage, the fourth all of it, and from the fifteenth on, with the default of 15, it deals
    // 3.2 times as much at a width of 10.
    if (tempIntNum < LineBulletChangeCount) tempIntNum += 1;
    ChangeLineWith(tempIntNum);
    float d = DoubleBulletPercent * (DamageValue * static_cast<float>(tempIntNum + 1) * 0.2f);
    const bool crit = RollCrit(d, 1.0f, *enemy);
    if (d > 0) Hurt(enemy, d, crit);
    if (enemy->Blood > 0) {
      CheckAddBuff(enemy);
    } else if (const std::shared_ptr<TowerAI> tower = TowerAi.lock()) {
      // The tower drops a killed target at once.
      std::erase(tower->EnemyListUnderAttack, enemy);
    }
    DamageSharp = 0.2f;
  }
  if (Engine::LineRenderer* line = Line.Get()) {
    // The offset stays zero for a neutral object, a monster without a table row, or a row with
    // fewer than three values; the beam then ends at the target's logic position.
    Engine::Vector3 offset = Engine::Vector3::zero();
    if (!enemy->IsNeutralTower) {
      if (const table::MonsterDefine* monster = BattleTables().GetMonsterById(enemy->MonsterId)) {
        const auto& o = monster->HitEffectOffsetPos;
        if (o.size() >= 3) offset = {o[0], o[1], o[2]};
      }
    }
    line->SetPosition(0, StartPoint);
    line->SetPosition(1, enemy->LogicPosition + offset);
  }
}

// Gives the enemy the buffs the firing tower holds at this moment, not those it had when it fired;
// once the tower is gone, hits give none. Entries outside kinds 8 to 12, or with a value of 0 or
// less, are skipped.
void BulletAI::CheckAddBuff(const std::shared_ptr<EnemyAI>& enemyAi) {
  const std::shared_ptr<TowerAI> tower = TowerAi.lock();
  if (!tower || !enemyAi || !enemyAi->BuffCtr) return;
  EnemyBuff& buffs = *enemyAi->BuffCtr;
  const std::shared_ptr<BattleController> battle = Controller();
  const auto told = [&](EnumBuffType kind) {
    if (battle) battle->Journal.BuffGiven.Invoke(*tower, *enemyAi, static_cast<std::int32_t>(kind));
  };
  for (const auto& [kind, h] : tower->BuffIDDic) {
    if (kind < 8 || kind > 12 || h <= 0) continue;
    switch (static_cast<EnumBuffType>(kind)) {
      case EnumBuffType::SlowDown:
        if (enemyAi->IsNeutralTower) break;
        buffs.AddBuff(kind, 2, 0, tower->TowerId, tower->Id, tower->TowerLv);
        buffs.SlowDownBuffCount = h;
        told(EnumBuffType::SlowDown);
        break;
      // The chance is h tenths, so h = 3 gives 0.3. The draw comes before the cooldown test, so
      // the random stream advances equally whether or not the tower is ready. The cooldown belongs
      // to the tower and is shared by all its bullets.
      case EnumBuffType::Dizzy:
        if (enemyAi->IsNeutralTower) break;
        // The chance draw comes from the battle's stream: a stun changes the outcome.
        if (BattleData::OutcomeRandom.Range(0.0f, 1.0f) < static_cast<float>(h) * 0.1f && tower->DizzyBuffDown < 0) {
          buffs.AddBuff(kind, 1, 0, tower->TowerId, tower->Id, tower->TowerLv);
          tower->DizzyBuffDown = tower->TowerDizzyBuffCD;
          told(EnumBuffType::Dizzy);
        }
        break;
      case EnumBuffType::Burn:
        buffs.BurnBuffCount = h;
        buffs.AddBuff(kind, 2, 0, tower->TowerId, tower->Id, tower->TowerLv);
        told(EnumBuffType::Burn);
        break;
      case EnumBuffType::BuffTime:
        buffs.TimeBuffCount = h;
        break;
      default:
        break;
    }
    // The enemy may have left play while a buff was applied; the remaining ones are then dropped.
    if (enemyAi->HasLeftPlay()) return;
  }
}

void BulletAI::ChangeLineWith(std::int32_t count) {
  if (Engine::LineRenderer* line = Line.Get()) {
    line->startWidth = static_cast<float>(count) * 0.6666667f;
    line->endWidth = static_cast<float>(count) * 0.6666667f;
  }
}

void BulletAI::HideLine() {
  for (std::int32_t count = tempIntNum; count >= 1; --count) ChangeLineWith(count);
  DestoryBullet();
}

// Does nothing for a bullet without PointBulletTarget. The effect is identified by this bullet's
// shared_ptr, so one must still own it.
void BulletAI::StopLaszerHitTarget() {
  if (PointBulletTarget && PointBulletTarget->EffectCtr) PointBulletTarget->EffectCtr->StopLaserHitEffect(shared_from_this());
}

// removed_ is set before anything else, so a repeated call, also one made from within the steps
// below, returns at once. Callers must not expect UnitObj to be usable afterwards.
void BulletAI::DestoryBullet() {
  if (removed_) return;
  removed_ = true;
  StartMove = false;
  // Kept alive to the end of the call: the bullet list may hold the last owner.
  const std::shared_ptr<BulletAI> self = shared_from_this();
  StopLaszerHitTarget();
  targetList.clear();
  std::erase(BattleData::List_Bullet, self);
  ReleaseObject(UnitObj);
  // Out of the scheduler, its actions never run again (stopping them one by one inside the
  // walk that runs the beam's last action would copy the list).
  if (_ActionManager && BattleData::_ActionMainManager) BattleData::_ActionMainManager->RemoveActionManager(_ActionManager);
}

}  // namespace Battle
