// An enemy on the battle map: a walking enemy (a MonsterDefine monster that enters at a
// spawn door, walks its route to the crystal, can be shot, slowed, stunned and burned, and
// either dies or damages the crystal), or a neutral object standing on one hex that pays a
// reward when destroyed. The battle loop calls UpdateFrameLogic once per logic frame; towers
// and bullets damage it through ChangeHp and buff it through BuffCtr; its health bar and
// effects hang off it. A unit leaves play once (killed or arrived): after that nothing
// revives it, pays for it again or counts it again. Plain object, always held by a
// shared_ptr (set-up needs one). Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/field/action_manager.h"
#include "battle/field/battle_unit.h"
#include "battle/units/enum_enemy_status.h"
#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

class EnemyEffectCtrl;

namespace table {
struct MonsterDefine;
}  // namespace table

namespace Battle {

class BattleController;
class BloodBar;
class EnemyBuff;
class MonsterMoveAgent;
class TowerAI;

class EnemyAI : public BattleUnit, public std::enable_shared_from_this<EnemyAI> {
 public:
  // The enemy's own timed actions, registered with the battle's scheduler at set-up.
  std::shared_ptr<ActionManager> _ActionManager;
  // Spawn serial number from the battle's running count; towers prefer the smallest.
  std::int32_t EnemyNum = 0;
  // Path follower; absent for neutral objects.
  std::shared_ptr<MonsterMoveAgent> agent;
  Engine::Ref<Engine::Animation> _Animation;
  float Blood = 0;
  float BloodMax = 0;
  EnumEnemyStatus CurrentStatus = EnumEnemyStatus::Born;
  // The end position passed at set-up; stored only.
  Engine::Vector3 TargetPos;
  // A neutral object's box collider; fetched on first need.
  Engine::Ref<Engine::BoxCollider> Collider;
  // Set once a walking enemy is set up; before, its update does nothing.
  bool StartCheck = false;
  // MonsterDefine id of a walking enemy; for a neutral object, the id of its map brush.
  std::int32_t MonsterId = 0;
  // Cell coordinates (PosX, PosY) of a neutral object.
  Engine::Vector2 Pos;
  // Health bar; empty until its asset has loaded.
  Engine::Ref<Battle::BloodBar> BloodBar;
  std::shared_ptr<EnemyBuff> BuffCtr;
  // The player has marked this unit as the common target.
  bool CommonTarget = false;
  bool IsNeutralTower = false;
  // The target marker shown over a marked unit.
  Engine::Ref<Engine::SceneObject> AimObj;
  // True until the target marker has been requested once.
  bool OnceSymbol = true;
  // Item dropped on death (0 = none).
  std::int32_t ItemID = 0;
  std::shared_ptr<EnemyEffectCtrl> EffectCtr;
  // Seconds of logic time towards the next idle sound, and the seconds between them.
  float m_audioTimeTemp = 0;
  float AudioRefreshTime = 2;
  // The wave whose spawn check released it (0 for neutral objects).
  std::int32_t SpawnWave = 0;
  // The tower whose hit last damaged it, when the hit said (ChangeHp with a source).
  std::weak_ptr<TowerAI> LastHitBy;

  // Sets up a walking enemy on the route whose PathId is `pathId` (each route with that id
  // adds its points), stands it at the route's start and activates it; requests its health
  // bar. A monster without a row, offsets with fewer than three entries, or no route with
  // that id throw BattleDataError before anything is changed. `startPos` is not used.
  void InitEnemy(const Engine::Ref<Engine::SceneObject>& enemyObj, Engine::Vector3 startPos,
                 Engine::Vector3 endPos, float speed, float blood, std::int32_t monsterid,
                 std::int32_t itemId, std::int32_t pathId);
  // Sets up a neutral object: its health, its cell, a health bar shown once it is damaged.
  void InitNeutralEnemy(const Engine::Ref<Engine::SceneObject>& enemyObj, float blood,
                        Engine::Vector2 pos);

  // One logic frame: sound, status check, movement, buffs, effects, arrival, and the target
  // marker. A walking enemy found at 0 health or below that has not died yet dies now.
  virtual void UpdateFrameLogic();
  // Acts on the status: Stand stops and queues the switch to Run, Run walks, Death runs the
  // death handling, Attack hits the crystal.
  void CheckStatus();
  // Sets the status and runs the status check; nothing once the unit has left play.
  void ChangeStatus(EnumEnemyStatus status);
  // Takes `value` damage; at 0 health or below the unit dies within the call. Ignored once
  // dead. The second form records the tower that hit (LastHitBy).
  void ChangeHp(float value);
  void ChangeHp(float value, const std::shared_ptr<TowerAI>& source);
  void ShowAim();
  void HideAim();
  void AttackCrystal();
  // Queues the switch back to Run in 0.1 s of logic time.
  void WaitForStand();
  void WaitForRun();
  void WaitForDeath();
  void PlayDeadAudio();
  // Counts logic time (the logic frame's length) towards the next idle sound.
  void UpdateAudio();

  // The MonsterDefine row of MonsterId; a BattleDataError when there is none.
  const table::MonsterDefine& MonsterDefinition() const;
  // Whether the unit has left play (died or hit the crystal).
  bool HasLeftPlay() const { return leftPlay_; }
  // Whether `enemy` can still be aimed at and hit: it exists, its object is not on its way
  // out, and it has not left play.
  static bool InPlay(const std::shared_ptr<EnemyAI>& enemy) {
    return enemy && enemy->ObjectLive() && !enemy->leftPlay_;
  }
  // The controller of the registered BattleUpdate, or null.
  static std::shared_ptr<BattleController> Controller();
  // Whether `link` names this enemy, once it has been set up. Reads no reference count, so it
  // costs none of the atomic updates a lock() makes; the enemy's own frame uses it to reach
  // itself through its agent's and buffs' links.
  bool IsSelf(const std::weak_ptr<EnemyAI>& link) const {
    return !self_.expired() && !link.owner_before(self_) && !self_.owner_before(link);
  }

 private:
  // Both set-ups begin with it: the action manager, registered with the scheduler; a unit
  // already flagged as neutral fetches its collider.
  void PrepareSetUp();
  // Requests the health bar; `offset` places its first child when given.
  void RequestBloodBar(bool alwaysShow, const Engine::Vector3* offset);
  // CheckStatus for a running unit: plays Run and lets the agent walk. Inline in the frame,
  // which finds most units running.
  void CheckRun();
  // Sets the status unless the unit has left play.
  void SetLiveStatus(EnumEnemyStatus status);
  void PlayState(const char* state, bool crossFade);
  // PlayState once StillPlaying has said no (or for a cross-fade).
  void Replay(Engine::Animation& animation, const char* state, bool crossFade);
  // UpdateAudio without its checks: counts towards the next idle sound and plays it.
  void CountAudio();
  // Whether Animation::Play(`state`) would change nothing: the state this unit played last is
  // still `animation`'s state of that name, playing at full weight, and every other state is
  // stopped and rewound.
  bool StillPlaying(const Engine::Animation& animation, const char* state) const;
  // The enemy's local position, or its logic position once the object is gone.
  Engine::Vector3 DropPosition() const;

  bool leftPlay_ = false;
  // This enemy, from its set-up on (IsSelf).
  std::weak_ptr<EnemyAI> self_;
  // The state of the last Play and the name it was asked by, to tell when a repeated Play
  // would change nothing. The state is held so that its address names no other.
  const Engine::Animation* playedAnimation_ = nullptr;
  std::shared_ptr<const Engine::AnimationState> playedState_;
  const char* playedName_ = nullptr;
};

}  // namespace Battle
