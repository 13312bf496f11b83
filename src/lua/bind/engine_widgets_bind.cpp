// The UI widgets under "Engine": graphics, buttons and toggles.


#include "engine/button.h"
#include "engine/graphic.h"
#include "engine/toggle.h"
#include "lua/bind/class.h"

namespace Korvel::LuaBind {

using namespace Engine;

void BindEngineWidgets(lua_State* L) {
  Class<Graphic>(L, "Engine.Graphic")
      .Base<Component>()
      .Property("color", &Graphic::GetColor, &Graphic::SetColor)
      .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .Method("SetLayoutDirty", &Graphic::SetLayoutDirty);
  Class<Button>(L, "Engine.Button")
      .Base<Component>()
      .Property("interactable", &Button::Interactable, &Button::SetInteractable)
      .Event("onClick", &Button::onClick)
      .Method("Click", &Button::Click);
  Class<Toggle>(L, "Engine.Toggle")
      .Base<Component>()
      .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOn)
      .Property("interactable", &Toggle::Interactable, &Toggle::SetInteractable)
      .Event("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Click", &Toggle::Click);
}

}  // namespace Korvel::LuaBind
