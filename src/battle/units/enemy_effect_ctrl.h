// The visual companion of an enemy (EnemyAI.EffectCtr): it tints the enemy's skinned mesh
// ("_RimColor", "_Range") white while hit (0.1 s of logic time), red while burning, blue
// while slowed, by priority; shows a stun marker above it; spawns hit and death effects from
// the effect table; and keeps one hit effect per beam on the enemy. Plain object owned by its
// enemy, which it holds weakly; advanced by the enemy's logic frame. Of its operations only
// the hit and beam effects act on neutral objects. Root namespace. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/ordered_map.h"
#include "battle/units/monster_effect_type.h"
#include "engine/color.h"
#include "engine/mesh_renderer.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

namespace Battle {
class BulletAI;
class EnemyAI;
}  // namespace Battle

struct BulletKeyHash {
  std::size_t operator()(const std::shared_ptr<Battle::BulletAI>& bullet) const {
    return std::hash<const void*>{}(bullet.get());
  }
};

class EnemyEffectCtrl : public std::enable_shared_from_this<EnemyEffectCtrl> {
 public:
  Engine::Ref<Engine::SceneObject> EnemyObj;
  // The material's own "_RimColor" and "_Range", read at set-up.
  Engine::Color m_originColor;
  float m_originRange = 0;
  MonsterEffectType m_curEffect = MonsterEffectType::None;
  // The first skinned-mesh renderer among the enemy object's children.
  Engine::Ref<Engine::SkinnedMeshRenderer> m_meshRender;
  static constexpr std::string_view Color_Name = "_RimColor";
  static constexpr std::string_view Range_Name = "_Range";
  static constexpr float HitTime = 0.1f;
  static constexpr Engine::Color Color_Burn{1, 0, 0, 1};
  static constexpr Engine::Color Color_SpeedDown{0, 0, 1, 1};
  static constexpr Engine::Color Color_Hit{1, 1, 1, 1};
  static constexpr float Range_Burn = 1.0f;
  static constexpr float Range_SpeedDown = 1.0f;
  static constexpr float Range_Hit = 1.0f;
  // Seconds left of the hit tint.
  float m_timeTemp = 0;
  // The material values have been read.
  bool m_haveInit = false;
  std::weak_ptr<Battle::EnemyAI> m_owner;
  // The stun marker is meant to be shown.
  bool m_haveShowDivvyEffect = false;
  Engine::Ref<Engine::SceneObject> m_divvyEffect;
  // Effect table id of the stun marker.
  std::int32_t DivvyEffectID = 1;
  // The hit effect of each beam on this enemy.
  Korvel::OrderedMap<std::shared_ptr<Battle::BulletAI>, Engine::Ref<Engine::SceneObject>, BulletKeyHash>
      m_laserHit;

  // Takes the owner and, for a walking enemy, reads its material (InitComponent).
  void Init(const std::shared_ptr<Battle::EnemyAI>& enemy);
  // Finds the renderer and remembers its material's rim colour and range, once; "MonsterBuffEffect
  // Faile:" and the object's name when it has no skinned-mesh renderer.
  void InitComponent();
  // Nothing while paused or for a neutral object; otherwise the tint's timer and the end of
  // the stun marker. Most frames of most enemies have neither, and return here.
  void UpdateFrameLogic() {
    if (m_curEffect == MonsterEffectType::None && !m_haveShowDivvyEffect) return;
    UpdateEffects();
  }
  void HandleUpdateMaterialEffect();
  void HandleUpdateDivvyEffect();
  // Burn while the owner burns, else SpeedDown while slowed, else None.
  MonsterEffectType CheckShowEffect();
  void ShowCurEffect();
  // Shows a tint unless a higher one is shown; the same Hit again restarts its 0.1 s.
  void SetEffect(MonsterEffectType effectType);
  void ShowDivvyEffect(bool enable);
  void PlayHitEffect();
  void PlayDeadEffect();
  // An effect of the table at `offset` under the enemy object; one at the enemy's position
  // (taken now) with no parent. Effects of Type 1 with a ShowTime remove themselves after it.
  // An effect id without a row shows nothing.
  void PlayEffectSelf(std::int32_t effectID, Engine::Vector3 offset);
  void PlayEffectPosition(std::int32_t effectID, Engine::Vector3 offset);
  // The beam's hit effect on this enemy: "laserhit1c" for a burning tower, "laserhit1b" for a
  // slowing one, else "laserhit1a"; replaces the beam's earlier one.
  void PlayLaserHitEffect(const std::shared_ptr<Battle::BulletAI>& bulletAI);
  void StopLaserHitEffect(const std::shared_ptr<Battle::BulletAI>& bulletAI);

 private:
  // UpdateFrameLogic for an enemy with a tint or a stun marker.
  void UpdateEffects();
  bool OwnerIsNeutral() const;
  void Tint(Engine::Color color, float range);
};
