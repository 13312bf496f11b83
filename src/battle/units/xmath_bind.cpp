// The battle math helpers, XMath and XOffsetFly, as globals; the buff tower's bridges as the
// component "BufffTowerLinkCtrl".
#include "battle/units/bufff_tower_link_ctrl.h"
#include "battle/units/tower_ai.h"
#include "battle/units/xmath.h"
#include "lua/bind/component_class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::ComponentClass;
using Korvel::LuaBind::ComponentTarget;
using Korvel::LuaBind::Of;

void BindMath(lua_State* L) {
  // The constants are registered with a getter and no setter, so scripts can read them but are
  // given no way to assign them. RandomChoose has a vector and a float form; each Of names one
  // signature, and both share a single script name.
  Class<XMath>(L, "XMath")
      .StaticProperty("Epsilon", [] { return XMath::Epsilon; })
      .StaticProperty("Sqrt2", [] { return XMath::Sqrt2; })
      .StaticProperty("Sqrt3", [] { return XMath::Sqrt3; })
      .Static("RealEqual", &XMath::RealEqual)
      .Static("VectorEqual", &XMath::VectorEqual)
      .Static("AngleToRadian", &XMath::AngleToRadian)
      .Static("RadianToAngle", &XMath::RadianToAngle)
      .Static("VectorRadian", &XMath::VectorRadian)
      .Static("VectorAngle", &XMath::VectorAngle)
      .Static("Intersect", &XMath::Intersect)
      .Static("RandomRange", &XMath::RandomRange)
      .Static("RandomTrigger", &XMath::RandomTrigger)
      .Static("RandomChoose", Of<Engine::Vector3(Engine::Vector3, Engine::Vector3)>(&XMath::RandomChoose),
              Of<float(float, float)>(&XMath::RandomChoose));
  Class<XOffsetFly>(L, "XOffsetFly").Static("BezierFly", &XOffsetFly::BezierFly);
}

// The target decides where the declaration goes, so one description can serve both the component
// registry and a Lua state.
void DeclareLinks(ComponentTarget target) {
  // m_onwer is a weak link: reading it gives an empty pointer once the tower is gone, and setting
  // it does not keep the tower alive. The two getters count from 0 and use at(), which throws when
  // the index is out of range; a negative index such as -1 turns into a huge unsigned value and is
  // rejected the same way.
  ComponentClass<BufffTowerLinkCtrl>(target, "BufffTowerLinkCtrl")
      .Base<Engine::Component>()
      .Property(
          "m_onwer", [](const BufffTowerLinkCtrl& links) { return links.m_onwer.lock(); },
          [](BufffTowerLinkCtrl& links, const std::shared_ptr<TowerAI>& tower) { links.m_onwer = tower; })
      .Method("GetLinkObj", [](const BufffTowerLinkCtrl& links, int index) { return links.m_linkObjs.at(static_cast<std::size_t>(index)); })
      .Method("GetOpenValue", [](const BufffTowerLinkCtrl& links, int index) { return links.m_openValue.at(static_cast<std::size_t>(index)); })
      .Method("Init", &BufffTowerLinkCtrl::Init)
      .Method("CheckLink", &BufffTowerLinkCtrl::CheckLink)
      .Method("CalcuteIndex", &BufffTowerLinkCtrl::CalcuteIndex);
}

}  // namespace Battle
