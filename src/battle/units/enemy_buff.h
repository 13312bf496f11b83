// The buff holder of an enemy (EnemyAI.BuffCtr): the slow, stun and burns that bullets
// apply, advanced once per logic frame by the logic frame's length. A slow sets the speed
// from the table speed and the holder's slow count; a stun stands the enemy every frame and
// leaves a second of protection; each source tower's burn ticks every 0.25 s. Durations are
// fixed per kind, lengthened by the holder's buff-time count. Plain object owned by its
// enemy, which it holds weakly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ordered_map.h"
#include "battle/units/buff_info.h"

namespace Battle {

class EnemyAI;

class EnemyBuff {
 public:
  std::weak_ptr<EnemyAI> EnemyInfo;
  // The latest burn per source tower instance id; entries are never removed.
  Korvel::OrderedMap<std::int32_t, std::shared_ptr<BuffInfo>> BurnbuffDic;
  // Active burns, at most one per source tower.
  std::vector<std::shared_ptr<BuffInfo>> BurnList;
  std::shared_ptr<BuffInfo> SlowDownBuff;
  std::shared_ptr<BuffInfo> DizzyBuff;
  // Buff-time count of the last tower that hit with it.
  std::int32_t TimeBuffCount = 1;
  // Slow count of the last slowing tower, burn count of the last burning tower.
  std::int32_t SlowDownBuffCount = 1;
  std::int32_t BurnBuffCount = 1;
  // Stun protection left; a new stun is taken only at 0 or below.
  float DizzyBuffTime = 0;

  // Takes the owner and the set-up counts: TimeBuffCount 0, the other counts 1, no stun
  // protection.
  void Init(const std::shared_ptr<EnemyAI>& AiInfo);
  // Applies a buff of kind `buffId` lasting `time` seconds (2 x TimeBuffCount x time while
  // that count is 1 or more) from tower instance `id` of kind `towerId` at `level`.
  // `damageTime` is not used. Kinds other than slow, stun and burn are dropped, and so is a
  // stun while one is active or protection lasts. A monster without a row throws
  // BattleDataError.
  void AddBuff(std::int32_t buffId, float time, float damageTime, std::int32_t towerId,
               std::int32_t id, std::int32_t level);
  // Nothing while paused or once the owner's health is below 0 or it has left play;
  // otherwise counts the buffs down by the logic frame's length and applies them.
  void UpdateFrameLogic();
  // Ends expired buffs, ticks the burns, and sets speed and status from the active ones. A
  // burn that kills ends the check: nothing after it touches the dead enemy. A burning
  // tower without a row, or without a damage entry for its level, throws BattleDataError.
  void CheckWorkBuff();
  // Does nothing; kept for scripts.
  void Start() {}

 private:
  friend class EnemyAI;
  // UpdateFrameLogic, with the pause left unread when `pauseKnownOff` (the owner's frame has
  // just found the battle running).
  void Advance(bool pauseKnownOff);
  // Advance from the frame of `caller`, which is the owner when EnemyInfo names it: reached
  // then with no lock().
  void Advance(bool pauseKnownOff, EnemyAI& caller);
  // Advance and CheckWorkBuff for their owner.
  void AdvanceFor(EnemyAI& owner, bool pauseKnownOff);
  void CheckWorkBuffFor(EnemyAI& owner);
};

}  // namespace Battle
