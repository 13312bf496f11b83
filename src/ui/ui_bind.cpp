#include "ui/ui_bind.h"

#include "engine/component_registry.h"
#include "lua/bind/class.h"
#include "ui/child_finder.h"
#include "ui/destroy_self.h"
#include "ui/editor_detectors.h"
#include "ui/hide_self.h"
#include "ui/inverted_toggle_event.h"
#include "ui/material_finder.h"
#include "ui/no_draw_graphic.h"
#include "ui/open_url.h"
#include "ui/self_destruct.h"

namespace Korvel {

using LuaBind::Class;

void RegisterUiComponents() {
  using Engine::ComponentRegistry;
  ComponentRegistry::Register<HideSelf>("Korvel.HideSelf").Field("ttl", &HideSelf::ttl);
  ComponentRegistry::Register<DestroySelf>("Korvel.DestroySelf").Field("ttl", &DestroySelf::ttl);
  ComponentRegistry::Register<SelfDestruct>("SelfDestruct")
      .Field("lifetime", &SelfDestruct::lifetime);
  ComponentRegistry::Register<ChildFinder>("Korvel.ChildFinder")
      .Field("type", &ChildFinder::type)
      .Field("Children", &ChildFinder::Children);
  ComponentRegistry::Register<MaterialFinder>("Korvel.MaterialFinder")
      .Field("MaterialList", &MaterialFinder::MaterialList);
  ComponentRegistry::Register<InvertedToggleEvent>("Korvel.InvertedToggleEvent");
  ComponentRegistry::Register<OpenUrl>("Korvel.OpenUrl").Field("url", &OpenUrl::url);
  ComponentRegistry::Register<NoDrawGraphic>("Korvel.NoDrawGraphic")
      .Property("raycastTarget", &NoDrawGraphic::SetRaycastTarget);
  ComponentRegistry::Register<Editor::RaycastTargetDetector>(
      "Korvel.Editor.RaycastTargetDetector");
  ComponentRegistry::Register<Editor::TextBestFitDetector>("Korvel.Editor.TextBestFitDetector");
}

void BindUi(lua_State* L) {
  Class<ChildFinder>(L, "Korvel.ChildFinder")
      .Base<Engine::Component>()
      .Field("type", &ChildFinder::type)
      .List("Children", &ChildFinder::Children)
      .Method("Find", &ChildFinder::Find);
  Class<DestroySelf>(L, "Korvel.DestroySelf")
      .Base<Engine::Component>()
      .Field("ttl", &DestroySelf::ttl)
      .Method("Release", &DestroySelf::Release);
  Class<HideSelf>(L, "Korvel.HideSelf")
      .Base<Engine::Component>()
      .Field("ttl", &HideSelf::ttl)
      .Method("Hide", &HideSelf::Hide);
  Class<InvertedToggleEvent>(L, "Korvel.InvertedToggleEvent")
      .Base<Engine::Component>()
      .Event("onValueChanged", &InvertedToggleEvent::onValueChanged);
  Class<MaterialFinder>(L, "Korvel.MaterialFinder")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return MaterialFinder::Instance(); })
      .List("MaterialList", &MaterialFinder::MaterialList)
      .Method("Find", &MaterialFinder::Find);
  Class<NoDrawGraphic>(L, "Korvel.NoDrawGraphic").Base<Engine::Graphic>();
  Class<OpenUrl>(L, "Korvel.OpenUrl").Base<Engine::Component>().Field("url", &OpenUrl::url);
  Class<SelfDestruct>(L, "SelfDestruct")
      .Base<Engine::Component>()
      .Field("lifetime", &SelfDestruct::lifetime)
      .Method("Release", &SelfDestruct::Release);
}

}  // namespace Korvel
