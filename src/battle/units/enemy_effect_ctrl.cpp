/*
 * Drives an enemy's tint, stun marker and spawned effects. SetEffect raises a tint at once, while
 * the per-frame update lowers it again by reading the owner's live buffs, so the buffs decide what
 * follows a hit. Models are loaded asynchronously: each request captures what it needs, and its
 * callback checks again that the target still exists before placing a clone. EnemyObj has to be
 * set before Init, which searches it for the renderer that the tints use.
 */
#include "battle/units/enemy_effect_ctrl.h"

#include <string>
#include <vector>

#include "assets/addressable_manager.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/tower_ai.h"
#include "engine/console.h"
#include "engine/quaternion.h"
#include "table/config.h"

using Battle::EnemyAI;

namespace {

constexpr Engine::Vector3 kNeutralHitOffset{0, 4, 0};
constexpr std::int32_t kNeutralHitEffectId = 2;

// Places a clone under `parent` as the effects are placed: unit scale, no local rotation.
Engine::Ref<Engine::SceneObject> PlaceEffect(const Engine::ObjectTemplate& model, Engine::Transform* parent,
                                             Engine::Vector3 position) {
  // Position is set as a local one: under an enemy it is an offset that follows the enemy, and
  // with a null parent it is a world position.
  Engine::Ref<Engine::SceneObject> effect = Battle::CloneTemplate(model, parent);
  Engine::Transform& transform = effect->transform();
  transform.SetLocalScale(Engine::Vector3::one());
  transform.SetLocalRotation(Engine::Quaternion::identity());
  transform.SetLocalPosition(position);
  return effect;
}

// The first three entries of an offset list; fewer is a data error naming the monster row.
Engine::Vector3 Offset3(const table::MonsterDefine& monster, const std::vector<float>& list,
                        const char* field) {
  // Checking index 2 covers 0 and 1 as well, so the three reads below stay in range; a list of two
  // numbers fails here.
  Battle::RequireAt(list, 2, Battle::RowField("MonsterDefine", monster.Id, field));
  return {list[0], list[1], list[2]};
}

// Effects of Type 1 with a ShowTime remove themselves after it; others stay.
void ExpireEffect(const Engine::Ref<Engine::SceneObject>& effect, const table::EffectDefine& define) {
  if (define.Type == 1 && define.ShowTime > 0) Battle::DisposeObject(effect, define.ShowTime);
}

}  // namespace

// An owner that is gone counts as not neutral, so callers that need the owner still lock it and
// test it themselves.
bool EnemyEffectCtrl::OwnerIsNeutral() const {
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  return owner && owner->IsNeutralTower;
}

void EnemyEffectCtrl::Init(const std::shared_ptr<EnemyAI>& enemy) {
  // Stored first, because InitComponent asks OwnerIsNeutral, which reads it.
  m_owner = enemy;
  InitComponent();
}

void EnemyEffectCtrl::InitComponent() {
  if (m_haveInit || OwnerIsNeutral()) return;
  Engine::SceneObject* object = EnemyObj.Get();
  if (object != nullptr) m_meshRender = object->GetComponentInChildren<Engine::SkinnedMeshRenderer>(true);
  Engine::SkinnedMeshRenderer* renderer = m_meshRender.Get();
  // Leaves m_haveInit false, so a later call searches again. The object itself may be null here,
  // which logs an empty name.
  if (renderer == nullptr) {
    Engine::Console::Error("MonsterBuffEffect Faile:" + (object ? object->Name() : std::string()));
    return;
  }
  // These values are what ShowCurEffect puts back for None, so they have to be read before the
  // first tint is written.
  if (const auto material = renderer->sharedMaterial()) {
    m_originColor = material->GetColor(std::string(Color_Name));
    m_originRange = material->GetFloat(std::string(Range_Name));
  }
  m_haveInit = true;
}

void EnemyEffectCtrl::UpdateEffects() {
  // Returning while paused also freezes the hit timer, so a hit tint keeps its remaining time
  // across a pause.
  if (OwnerIsNeutral() || Battle::BattleUpdate::CurrentPaused()) return;
  HandleUpdateMaterialEffect();
  HandleUpdateDivvyEffect();
}

void EnemyEffectCtrl::HandleUpdateMaterialEffect() {
  if (m_curEffect == MonsterEffectType::None) return;
  // A hit ends by time and not by a buff. With a frame length of 0.04, say, the 0.1 s runs 0.06,
  // 0.02, -0.02 and the tint ends on the third frame, giving way to whatever buff is active then.
  if (m_curEffect == MonsterEffectType::Hit) {
    m_timeTemp -= Battle::BattleData::FixFrameLen;
    if (m_timeTemp > 0) return;
    m_curEffect = CheckShowEffect();
    ShowCurEffect();
    return;
  }
  // Burn and SpeedDown last as long as their buffs. Assigning directly, without SetEffect, lets
  // the tint step down, for example from Burn to SpeedDown when the last burn ends during a slow.
  const MonsterEffectType now = CheckShowEffect();
  if (now == m_curEffect) return;
  m_curEffect = now;
  ShowCurEffect();
}

void EnemyEffectCtrl::HandleUpdateDivvyEffect() {
  if (!m_haveShowDivvyEffect) return;
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  // The marker stays only while the stun buff exists; a missing owner or buff holder ends it too.
  if (owner && owner->BuffCtr && owner->BuffCtr->DizzyBuff) return;
  if (Engine::SceneObject* marker = m_divvyEffect.Get()) marker->SetActive(false);
  // Cleared even when the marker has not loaded yet: the load callback in ShowDivvyEffect reads
  // this flag and hides the late arrival.
  m_haveShowDivvyEffect = false;
}

MonsterEffectType EnemyEffectCtrl::CheckShowEffect() {
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  if (!owner || !owner->BuffCtr) return MonsterEffectType::None;
  if (!owner->BuffCtr->BurnList.empty()) return MonsterEffectType::Burn;
  if (owner->BuffCtr->SlowDownBuff) return MonsterEffectType::SpeedDown;
  return MonsterEffectType::None;
}

void EnemyEffectCtrl::Tint(Engine::Color color, float range) {
  Engine::SkinnedMeshRenderer* renderer = m_meshRender.Get();
  if (renderer == nullptr) return;
  if (const auto material = renderer->material()) {
    material->SetColor(std::string(Color_Name), color);
    material->SetFloat(std::string(Range_Name), range);
  }
}

void EnemyEffectCtrl::ShowCurEffect() {
  switch (m_curEffect) {
    case MonsterEffectType::None:
      Tint(m_originColor, m_originRange);
      break;
    case MonsterEffectType::SpeedDown:
      Tint(Color_SpeedDown, Range_SpeedDown);
      break;
    case MonsterEffectType::Burn:
      Tint(Color_Burn, Range_Burn);
      break;
    case MonsterEffectType::Hit:
      Tint(Color_Hit, Range_Hit);
      // Entering Hit starts its timer here; SetEffect restarts it itself when Hit is already
      // shown, as it then returns before reaching this.
      m_timeTemp = HitTime;
      break;
  }
}

void EnemyEffectCtrl::SetEffect(MonsterEffectType effectType) {
  if (OwnerIsNeutral()) return;
  if (m_curEffect != MonsterEffectType::None) {
    if (effectType == m_curEffect) {
      if (effectType == MonsterEffectType::Hit) m_timeTemp = HitTime;
      return;
    }
    // The enum's numeric order is the priority, so reordering its values changes which tint wins.
    // A Burn or SpeedDown refused here is not lost: when the shown tint ends, CheckShowEffect
    // finds the buff.
    if (static_cast<std::int32_t>(effectType) <= static_cast<std::int32_t>(m_curEffect)) return;
  }
  m_curEffect = effectType;
  ShowCurEffect();
}

void EnemyEffectCtrl::ShowDivvyEffect(bool enable) {
  if (OwnerIsNeutral() || enable == m_haveShowDivvyEffect) return;
  // Set before the marker exists, so that the load callback can tell whether it is still wanted.
  m_haveShowDivvyEffect = enable;
  if (!enable) {
    if (Engine::SceneObject* marker = m_divvyEffect.Get()) marker->SetActive(false);
    return;
  }
  // The marker is hidden between stuns, not destroyed, so later stuns reuse it without another
  // load.
  if (Engine::SceneObject* marker = m_divvyEffect.Get()) {
    marker->SetActive(true);
    return;
  }
  const table::EffectDefine* effect = Battle::BattleTables().GetEffectById(DivvyEffectID);
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  if (effect == nullptr || !owner) return;
  // Read now and captured by value, so the callback does not need the owner.
  const float height = owner->MonsterDefinition().DizzyHeight;
  AddressableManager::LoadAssetAsync(effect->EffectModel).Completed().Add(
      weak_from_this(), [height](EnemyEffectCtrl& self, const AddressableManager::TemplateHandle& handle) {
        Engine::SceneObject* enemy = self.EnemyObj.Get();
        // Stun switched on, off and on again during one load starts two loads; the first to arrive
        // becomes the marker and the other is dropped here.
        if (enemy == nullptr || !handle.Result() || self.m_divvyEffect) return;
        self.m_divvyEffect = PlaceEffect(*handle.Result(), &enemy->transform(), {0, height, 0});
        // Asked off again before it arrived.
        if (!self.m_haveShowDivvyEffect) self.m_divvyEffect->SetActive(false);
      });
}

void EnemyEffectCtrl::PlayHitEffect() {
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  if (!owner) return;
  if (owner->IsNeutralTower) {
    PlayEffectSelf(kNeutralHitEffectId, kNeutralHitOffset);
    return;
  }
  const table::MonsterDefine& monster = owner->MonsterDefinition();
  PlayEffectSelf(monster.HitEffectID,
                 Offset3(monster, monster.HitEffectOffsetPos, "HitEffectOffsetPos"));
}

void EnemyEffectCtrl::PlayDeadEffect() {
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  // Neutral objects have a fixed hit effect but no death effect.
  if (!owner || owner->IsNeutralTower) return;
  const table::MonsterDefine& monster = owner->MonsterDefinition();
  PlayEffectPosition(monster.DeadEffectID,
                     Offset3(monster, monster.DeadEffectOffsetPos, "DeadEffectOffsetPos"));
}

void EnemyEffectCtrl::PlayEffectSelf(std::int32_t effectID, Engine::Vector3 offset) {
  Engine::SceneObject* enemy = EnemyObj.Get();
  const table::EffectDefine* effect = Battle::BattleTables().GetEffectById(effectID);
  if (enemy == nullptr || effect == nullptr) return;
  // Copied because the callback may run after this method has returned and needs ShowTime and Type
  // then.
  const table::EffectDefine define = *effect;
  AddressableManager::LoadAssetAsync(define.EffectModel).Completed().Add(
      Engine::Ref<Engine::Transform>(&enemy->transform()),
      [define, offset](Engine::Transform& parent, const AddressableManager::TemplateHandle& handle) {
        if (!handle.Result()) return;
        ExpireEffect(PlaceEffect(*handle.Result(), &parent, offset), define);
      });
}

void EnemyEffectCtrl::PlayEffectPosition(std::int32_t effectID, Engine::Vector3 offset) {
  Engine::SceneObject* enemy = EnemyObj.Get();
  const table::EffectDefine* effect = Battle::BattleTables().GetEffectById(effectID);
  if (enemy == nullptr || effect == nullptr) return;
  const table::EffectDefine define = *effect;
  // Taken before the load starts, and the clone gets no parent, so the effect appears where the
  // enemy stood even if the enemy object is gone by then.
  const Engine::Vector3 position = enemy->transform().Position() + offset;
  AddressableManager::LoadAssetAsync(define.EffectModel).Completed().Add(
      [define, position](const AddressableManager::TemplateHandle& handle) {
        if (!handle.Result()) return;
        ExpireEffect(PlaceEffect(*handle.Result(), nullptr, position), define);
      });
}

void EnemyEffectCtrl::PlayLaserHitEffect(const std::shared_ptr<Battle::BulletAI>& bulletAI) {
  if (!bulletAI) return;
  // Comes before the owner check, so the beam's old effect goes even when no new one can be shown.
  StopLaserHitEffect(bulletAI);
  const std::shared_ptr<EnemyAI> owner = m_owner.lock();
  if (!owner) return;
  const char* address = "laserhit1a";
  if (const std::shared_ptr<Battle::TowerAI> tower = bulletAI->TowerAi.lock()) {
    // Burn is tested first, so a tower with both buffs shows the burn variant. A tower that is
    // gone leaves the plain one.
    if (tower->BuffIDDic.ContainsKey(static_cast<std::int32_t>(Battle::EnumBuffType::Burn))) {
      address = "laserhit1c";
    } else if (tower->BuffIDDic.ContainsKey(static_cast<std::int32_t>(Battle::EnumBuffType::SlowDown))) {
      address = "laserhit1b";
    }
  }
  const Engine::Vector3 offset =
      owner->IsNeutralTower
          ? kNeutralHitOffset
          : Offset3(owner->MonsterDefinition(), owner->MonsterDefinition().HitEffectOffsetPos,
                    "HitEffectOffsetPos");
  // Held weakly, so a pending load does not keep the bullet alive; if it has gone by then, nothing
  // is placed.
  const std::weak_ptr<Battle::BulletAI> beam = bulletAI;
  AddressableManager::LoadAssetAsync(address).Completed().Add(
      weak_from_this(), [beam, offset](EnemyEffectCtrl& self, const AddressableManager::TemplateHandle& handle) {
        Engine::SceneObject* enemy = self.EnemyObj.Get();
        const std::shared_ptr<Battle::BulletAI> bullet = beam.lock();
        if (enemy == nullptr || !bullet || !handle.Result()) return;
        // A beam that asked again meanwhile keeps one effect: the one that arrives last.
        self.StopLaserHitEffect(bullet);
        // The map's key is a shared_ptr, so the entry keeps the bullet alive until
        // StopLaserHitEffect removes it.
        self.m_laserHit.Insert(bullet, PlaceEffect(*handle.Result(), &enemy->transform(), offset));
      });
}

void EnemyEffectCtrl::StopLaserHitEffect(const std::shared_ptr<Battle::BulletAI>& bulletAI) {
  if (!bulletAI) return;
  const Engine::Ref<Engine::SceneObject>* effect = m_laserHit.Find(bulletAI);
  if (effect == nullptr) return;
  // The pointer leads into the map's own entry, so the object is released before Remove takes that
  // entry away.
  Battle::ReleaseObject(*effect);
  m_laserHit.Remove(bulletAI);
}
