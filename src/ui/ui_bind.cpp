/*
 * Holds one declaration of the small UI components and runs it against either the engine's
 * registry or a Lua state, so names and members are written once for authored data and scripts.
 * Each chain gives the class, its full name, its base and then the members it exposes. The chains
 * are the same for both targets; only the editor overlays at the end depend on which one was
 * passed.
 */
#include "ui/ui_bind.h"

#include "engine/component_registry.h"
#include "lua/bind/component_class.h"
#include "ui/child_finder.h"
#include "ui/destroy_self.h"
#include "ui/editor_detectors.h"
#include "ui/guide_finger.h"
#include "ui/hide_self.h"
#include "ui/inverted_toggle_event.h"
#include "ui/material_finder.h"
#include "ui/no_draw_graphic.h"
#include "ui/open_url.h"
#include "ui/self_destruct.h"

namespace Korvel {

using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;

namespace {

void DeclareSmallComponents(ComponentTarget target) {
  ComponentClass<ChildFinder>(target, "Korvel.ChildFinder")
      .Base<Engine::Component>()
      .Authored("type", &ChildFinder::type)
      .AuthoredList("Children", &ChildFinder::Children)
      .Method("Find", &ChildFinder::Find);
  ComponentClass<DestroySelf>(target, "Korvel.DestroySelf")
      .Base<Engine::Component>()
      .Authored("ttl", &DestroySelf::ttl)
      .Method("Release", &DestroySelf::Release);
  // Target and ClickCount have getters only; scripts change them through SetTarget and
  // RemoveTarget, which keep the listener, the count and the finger in step.
  ComponentClass<GuideFinger>(target, "Korvel.GuideFinger")
      .Base<Engine::Component>()
      .Authored("Finger", &GuideFinger::Finger)
      .Event("OnValueChanged", &GuideFinger::OnValueChanged)
      .Method("SetTarget", &GuideFinger::SetTarget)
      .Method("RemoveTarget", &GuideFinger::RemoveTarget)
      .Method("IsRaycastLocationValid", &GuideFinger::IsRaycastLocationValid)
      .Property("Target", &GuideFinger::Target)
      .Property("ClickCount", &GuideFinger::ClickCount);
  ComponentClass<HideSelf>(target, "Korvel.HideSelf")
      .Base<Engine::Component>()
      .Authored("ttl", &HideSelf::ttl)
      .Method("Hide", &HideSelf::Hide);
  // Only the event is exposed, because the component finds its toggle by itself in Awake.
  ComponentClass<InvertedToggleEvent>(target, "Korvel.InvertedToggleEvent")
      .Base<Engine::Component>()
      .Event("onValueChanged", &InvertedToggleEvent::onValueChanged);
  // The lambda leaves the Instance lookup to the moment the property is read, so declaring the
  // class needs no instance to exist.
  ComponentClass<MaterialFinder>(target, "Korvel.MaterialFinder")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return MaterialFinder::Instance(); })
      .AuthoredList("MaterialList", &MaterialFinder::MaterialList)
      .Method("Find", &MaterialFinder::Find);
  // Scripts reach raycastTarget through Engine.Graphic.
  ComponentClass<NoDrawGraphic>(target, "Korvel.NoDrawGraphic")
      .Base<Engine::Graphic>()
      .AuthoredOnly("raycastTarget", &NoDrawGraphic::SetRaycastTarget);
  // Only the url is exposed; the button hookup and the click handler stay internal.
  ComponentClass<OpenUrl>(target, "Korvel.OpenUrl").Base<Engine::Component>().Authored("url", &OpenUrl::url);
  // The name has no Korvel prefix because the class itself lives in the root namespace.
  ComponentClass<SelfDestruct>(target, "SelfDestruct")
      .Base<Engine::Component>()
      .Authored("lifetime", &SelfDestruct::lifetime)
      .Method("Release", &SelfDestruct::Release);

  // Checks that run in the editor: authorable, and not for scripts.
  if (target.IsRegistry()) {
    // Registered without fields: the static `corners` buffer is scratch space and not authored
    // data.
    Engine::ComponentRegistry::Register<Editor::RaycastTargetDetector>("Korvel.Editor.RaycastTargetDetector");
    Engine::ComponentRegistry::Register<Editor::TextBestFitDetector>("Korvel.Editor.TextBestFitDetector");
  }
}

}  // namespace

void RegisterUiComponents() { DeclareSmallComponents(ComponentTarget::Registry()); }

void BindUi(lua_State* L) { DeclareSmallComponents(ComponentTarget::Lua(L)); }

}  // namespace Korvel
