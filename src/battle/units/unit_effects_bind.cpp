// The unit effects: MonsterEffectType and EnemyEffectCtrl in the root namespace (globals),
// and the health bar component under "Battle", which catalogs author.
#include "battle/units/blood_bar.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/monster_effect_type.h"
#include "lua/bind/component_class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::ComponentClass;
using Korvel::LuaBind::ComponentTarget;
using Korvel::LuaBind::Enum;

// Describes the health bar against a ComponentTarget instead of a Lua state, and BindUnitEffects
// does not call it, so the caller has to run both. The quoted name carries the "Battle." prefix
// itself; the enum and class below have none, which is what puts them in the root namespace.
void DeclareBloodBar(ComponentTarget target) {
  // Authored marks the two blood members and the two durations, the part of the bar a catalog
  // supplies; running state such as mRedBloodTimeLeft and mHiddenTimeLeft stays a plain Field. The
  // hide duration is reachable in two ways: HiddenTime runs the accessor pair, while mHiddenTime
  // is bound to the member itself, so a write there does not pass through SetHiddenTime. Keep a
  // new member in the group that matches who sets it.
  ComponentClass<BloodBar>(target, "Battle.BloodBar")
      .Base<Engine::Component>()
      .Field("ParentPos", &BloodBar::ParentPos)
      .Authored("mBloodgreen", &BloodBar::mBloodgreen)
      .Authored("mBloodred", &BloodBar::mBloodred)
      .Field("mBeforeBlood", &BloodBar::mBeforeBlood)
      .Field("mBeforBloodMax", &BloodBar::mBeforBloodMax)
      .Authored("mRedBloodTimeShow", &BloodBar::mRedBloodTimeShow)
      .Field("mRedBloodTimeLeft", &BloodBar::mRedBloodTimeLeft)
      .Field("mIsCountRed", &BloodBar::mIsCountRed)
      .Authored("mHiddenTime", &BloodBar::mHiddenTime)
      .Field("mHiddenTimeLeft", &BloodBar::mHiddenTimeLeft)
      .Field("mIsShow", &BloodBar::mIsShow)
      .Field("alwaysShow", &BloodBar::alwaysShow)
      .Property("HiddenTime", &BloodBar::HiddenTime, &BloodBar::SetHiddenTime)
      .Method("Init", &BloodBar::Init)
      .Method("UpdateBlood", &BloodBar::UpdateBlood);
}

// Registers straight into the given Lua state. The strings are the names scripts look up, so
// renaming a C++ member must leave its string alone, odd spellings included.
void BindUnitEffects(lua_State* L) {
  // Each value is taken from the C++ enumerator, not written as a number, so reordering the enum
  // cannot make scripts and engine disagree.
  Enum<MonsterEffectType>(L, "MonsterEffectType")
      .Value("None", MonsterEffectType::None)
      .Value("SpeedDown", MonsterEffectType::SpeedDown)
      .Value("Burn", MonsterEffectType::Burn)
      .Value("Hit", MonsterEffectType::Hit);
  // The constants are bound with a getter and no setter, and the two name constants are returned
  // as std::string copies. m_owner needs its own accessors because the member is a weak pointer:
  // reading locks it and gives a null enemy once the owner is gone, and assigning stores only a
  // weak reference, so an effect controller held by a script does not keep its enemy alive.
  Class<EnemyEffectCtrl>(L, "EnemyEffectCtrl")
      .Constructor<>()
      .Field("EnemyObj", &EnemyEffectCtrl::EnemyObj)
      .Field("m_originColor", &EnemyEffectCtrl::m_originColor)
      .Field("m_originRange", &EnemyEffectCtrl::m_originRange)
      .Field("m_curEffect", &EnemyEffectCtrl::m_curEffect)
      .Field("m_meshRender", &EnemyEffectCtrl::m_meshRender)
      .StaticProperty("Color_Name", [] { return std::string(EnemyEffectCtrl::Color_Name); })
      .StaticProperty("Range_Name", [] { return std::string(EnemyEffectCtrl::Range_Name); })
      .StaticProperty("HitTime", [] { return EnemyEffectCtrl::HitTime; })
      .StaticProperty("Color_Burn", [] { return EnemyEffectCtrl::Color_Burn; })
      .StaticProperty("Color_SpeedDown", [] { return EnemyEffectCtrl::Color_SpeedDown; })
      .StaticProperty("Color_Hit", [] { return EnemyEffectCtrl::Color_Hit; })
      .StaticProperty("Range_Burn", [] { return EnemyEffectCtrl::Range_Burn; })
      .StaticProperty("Range_SpeedDown", [] { return EnemyEffectCtrl::Range_SpeedDown; })
      .StaticProperty("Range_Hit", [] { return EnemyEffectCtrl::Range_Hit; })
      .Field("m_timeTemp", &EnemyEffectCtrl::m_timeTemp)
      .Field("m_haveInit", &EnemyEffectCtrl::m_haveInit)
      .Property(
          "m_owner", [](const EnemyEffectCtrl& effects) { return effects.m_owner.lock(); },
          [](EnemyEffectCtrl& effects, const std::shared_ptr<EnemyAI>& enemy) { effects.m_owner = enemy; })
      .Field("m_haveShowDivvyEffect", &EnemyEffectCtrl::m_haveShowDivvyEffect)
      .Field("m_divvyEffect", &EnemyEffectCtrl::m_divvyEffect)
      .Field("DivvyEffectID", &EnemyEffectCtrl::DivvyEffectID)
      .Map("m_laserHit", &EnemyEffectCtrl::m_laserHit)
      .Method("Init", &EnemyEffectCtrl::Init)
      .Method("InitComponent", &EnemyEffectCtrl::InitComponent)
      .Method("UpdateFrameLogic", &EnemyEffectCtrl::UpdateFrameLogic)
      .Method("HandleUpdateMaterialEffect", &EnemyEffectCtrl::HandleUpdateMaterialEffect)
      .Method("HandleUpdateDivvyEffect", &EnemyEffectCtrl::HandleUpdateDivvyEffect)
      .Method("CheckShowEffect", &EnemyEffectCtrl::CheckShowEffect)
      .Method("ShowCurEffect", &EnemyEffectCtrl::ShowCurEffect)
      .Method("SetEffect", &EnemyEffectCtrl::SetEffect)
      .Method("ShowDivvyEffect", &EnemyEffectCtrl::ShowDivvyEffect)
      .Method("PlayHitEffect", &EnemyEffectCtrl::PlayHitEffect)
      .Method("PlayDeadEffect", &EnemyEffectCtrl::PlayDeadEffect)
      .Method("PlayEffectSelf", &EnemyEffectCtrl::PlayEffectSelf)
      .Method("PlayEffectPosition", &EnemyEffectCtrl::PlayEffectPosition)
      .Method("PlayLaserHitEffect", &EnemyEffectCtrl::PlayLaserHitEffect)
      .Method("StopLaserHitEffect", &EnemyEffectCtrl::StopLaserHitEffect);
}

}  // namespace Battle
