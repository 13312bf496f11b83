/*
 * Keeps the burns, the slow and the stun on one enemy and makes them act. AddBuff records a buff;
 * each logic frame Advance runs the times down and CheckWorkBuffFor then drops what has ended,
 * deals burn damage and applies slow and stun again. They act through the agent's speed, ChangeHp
 * and ChangeStatus. The enemy is linked weakly, and without it nothing happens.
 */
#include "battle/units/enemy_buff.h"

#include <algorithm>
#include <cmath>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/monster_move_agent.h"
#include "table/config.h"

namespace Battle {
namespace {

constexpr float kBurnTickSeconds = 0.25f;
constexpr float kStunProtectionSeconds = 1.0f;

// One burn tick of a tower of damage `damage` while the holder's burn count is `count`.
float BurnTick(std::int32_t count, float damage) {
  const auto c = static_cast<float>(count);
  // With count 1 and damage 100 this is (1 * 1.5 - 1) * 0.15 * 100 = 7.5 per tick; with count 2 it
  // is about 19.6.
  return ((1.0f + (c - 1.0f) / 40.0f) * std::pow(1.5f, c) - 1.0f) * 1.2f * 0.125f * damage;
}

// The damage of tower kind `towerId` at `level`: TowerDefine.Crit[level - 1].
float TowerDamage(std::int32_t towerId, std::int32_t level) {
  const table::TowerDefine& tower = RequireRow(BattleTables().GetTowerById(towerId), "TowerDefine", towerId);
  if (level < 1 || static_cast<std::size_t>(level) > tower.Crit.size()) {
    // Both cases hand RequireAt an index outside the list, so it reports the row and field. Level
    // 0 asks for index size(), as 0 - 1 would not convert to a usable index.
    RequireAt(tower.Crit, static_cast<std::size_t>(level < 1 ? tower.Crit.size() : level - 1),
              RowField("TowerDefine", towerId, "Crit"));
  }
  return tower.Crit[static_cast<std::size_t>(level - 1)];
}

bool Stopped(const EnemyAI& owner) { return owner.Blood < 0 || owner.HasLeftPlay(); }

}  // namespace

void EnemyBuff::Init(const std::shared_ptr<EnemyAI>& AiInfo) {
  EnemyInfo = AiInfo;
  TimeBuffCount = 0;
  SlowDownBuffCount = 1;
  BurnBuffCount = 1;
  DizzyBuffTime = 0;
}

void EnemyBuff::AddBuff(std::int32_t buffId, float time, float, std::int32_t towerId, std::int32_t id,
                        std::int32_t level) {
  const std::shared_ptr<EnemyAI> owner = EnemyInfo.lock();
  if (!owner) return;
  auto buff = std::make_shared<BuffInfo>();
  buff->BuffId = buffId;
  buff->Id = id;
  buff->DamageTime = 0;
  // For a time of 3 s, a TimeBuffCount of 0 gives 3 s, 1 gives 6 s and 2 gives 12 s.
  buff->Time = TimeBuffCount >= 1 ? static_cast<float>(TimeBuffCount) * time * 2.0f : time;
  buff->TowerId = towerId;
  buff->TowerLv = level;
  if (!owner->IsNeutralTower) {
    // Taken from the table and not from the agent, whose speed may already be slowed.
    buff->OriginSpeed =
        RequireRow(BattleTables().GetMonsterById(owner->MonsterId), "MonsterDefine", owner->MonsterId).MoveSpeed;
  }
  switch (static_cast<EnumBuffType>(buffId)) {
    case EnumBuffType::Burn: {
      if (std::shared_ptr<BuffInfo>* latest = BurnbuffDic.Find(id)) {
        *latest = buff;
        bool listed = false;
        for (const std::shared_ptr<BuffInfo>& burn : BurnList) {
          if (burn->Id != id) continue;
          // Only the time is renewed: the listed burn keeps its tick rhythm and its tower's level.
          burn->Time = buff->Time;
          listed = true;
        }
        // Expired burns leave BurnList but stay in BurnbuffDic, so a known id may have to be
        // listed again.
        if (!listed) BurnList.push_back(buff);
      } else {
        BurnbuffDic.Insert(id, buff);
        BurnList.push_back(buff);
      }
      if (owner->EffectCtr) owner->EffectCtr->SetEffect(MonsterEffectType::Burn);
      break;
    }
    case EnumBuffType::Dizzy:
      // A stun is neither extended nor replaced while it lasts, and none is accepted during the
      // protection time after it.
      if (DizzyBuff || DizzyBuffTime > 0) break;
      if (owner->EffectCtr) owner->EffectCtr->ShowDivvyEffect(true);
      DizzyBuff = buff;
      break;
    case EnumBuffType::SlowDown:
      SlowDownBuff = buff;
      if (owner->EffectCtr) owner->EffectCtr->SetEffect(MonsterEffectType::SpeedDown);
      break;
    default:
      break;
  }
}

void EnemyBuff::UpdateFrameLogic() { Advance(false); }

void EnemyBuff::Advance(bool pauseKnownOff) {
  if (const std::shared_ptr<EnemyAI> owner = EnemyInfo.lock()) AdvanceFor(*owner, pauseKnownOff);
}

void EnemyBuff::Advance(bool pauseKnownOff, EnemyAI& caller) {
  // If the link names another enemy, or the caller never filled self_, the linked owner is
  // advanced instead.
  if (!caller.IsSelf(EnemyInfo)) {
    Advance(pauseKnownOff);
    return;
  }
  AdvanceFor(caller, pauseKnownOff);
}

void EnemyBuff::AdvanceFor(EnemyAI& owner, bool pauseKnownOff) {
  if (Stopped(owner)) return;
  if (!pauseKnownOff && BattleUpdate::CurrentPaused()) return;
  // Logic time: a buff lasts as many logic frames on every device.
  const float dt = BattleData::FixFrameLen;
  // Counted before the early return, so the protection runs out even when no buff is left.
  DizzyBuffTime -= dt;
  // Without a buff the check below has nothing to end, tick or apply.
  if (BurnList.empty() && !SlowDownBuff && !DizzyBuff) return;
  for (const std::shared_ptr<BuffInfo>& burn : BurnList) {
    burn->Time -= dt;
    burn->DamageTime -= dt;
  }
  if (SlowDownBuff) SlowDownBuff->Time -= dt;
  if (DizzyBuff) DizzyBuff->Time -= dt;
  CheckWorkBuffFor(owner);
}

void EnemyBuff::CheckWorkBuff() {
  if (const std::shared_ptr<EnemyAI> owner = EnemyInfo.lock()) CheckWorkBuffFor(*owner);
}

void EnemyBuff::CheckWorkBuffFor(EnemyAI& owner) {
  if (Stopped(owner)) return;
  // Ended burns go first, so one whose time runs out this frame does not tick again.
  std::erase_if(BurnList, [](const std::shared_ptr<BuffInfo>& burn) { return burn->Time <= 0; });
  if (SlowDownBuff && SlowDownBuff->Time <= 0) {
    if (owner.agent) owner.agent->speed = SlowDownBuff->OriginSpeed;
    SlowDownBuff.reset();
  }
  if (DizzyBuff && DizzyBuff->Time <= 0) {
    owner.ChangeStatus(EnumEnemyStatus::Run);
    DizzyBuffTime = kStunProtectionSeconds;
    DizzyBuff.reset();
  }
  for (std::size_t index = 0; index < BurnList.size(); ++index) {
    BuffInfo& burn = *BurnList[index];
    // DamageTime starts at 0, so a new burn ticks on its first advance and then every 0.25 s.
    if (burn.DamageTime > 0) continue;
    const float damage = BurnTick(BurnBuffCount, TowerDamage(burn.TowerId, burn.TowerLv));
    burn.DamageTime = kBurnTickSeconds;
    if (damage > 0) owner.ChangeHp(damage);
    // Dead: nothing below may stand it up again or count it twice.
    if (owner.HasLeftPlay()) return;
  }
  if (SlowDownBuff && owner.agent) {
    // Worked out from OriginSpeed each time, so it does not compound: with count 1 the factor is 1
    // - 2/10, and speed 5 becomes 4.
    owner.agent->speed =
        SlowDownBuff->OriginSpeed * (1.0f - static_cast<float>(SlowDownBuffCount + 1) / 10.0f);
  }
  // Repeated each frame because Stand itself queues a switch to Run, which would otherwise end the
  // stun after 0.1 s.
  if (DizzyBuff) owner.ChangeStatus(EnumEnemyStatus::Stand);
}

}  // namespace Battle
