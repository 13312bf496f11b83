// The UI widgets under "Engine": graphics, buttons and toggles.
#include "engine/button.h"
#include "engine/graphic.h"
#include "engine/toggle.h"
#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

using namespace Engine;

void DeclareEngineWidgets(ComponentTarget target) {
  if (lua_State* L = target.L()) {
    Class<Graphic>(L, "Engine.Graphic")
        .Base<Component>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .Method("SetLayoutDirty", &Graphic::SetLayoutDirty);
  }
  ComponentClass<Button>(target, "Engine.Button")
      .Base<Component>()
      .AuthoredProperty("interactable", &Button::Interactable, &Button::SetInteractable)
      .Event("onClick", &Button::onClick)
      .Method("Click", &Button::Click);
  // An authored value is the starting state, not a change: no listener hears it.
  ComponentClass<Toggle>(target, "Engine.Toggle")
      .Base<Component>()
      .AuthoredProperty("isOn", &Toggle::IsOn, &Toggle::SetIsOn, &Toggle::SetIsOnWithoutNotify)
      .AuthoredProperty("interactable", &Toggle::Interactable, &Toggle::SetInteractable)
      .Event("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Click", &Toggle::Click);
}

}  // namespace Korvel::LuaBind
