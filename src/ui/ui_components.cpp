/*
 * Fills the engine's component registry with the small UI components. Each Register call ties a
 * type to its full name and chains the members that can be authored; types with nothing to author
 * are registered by name alone. No Lua state is involved.
 */
#include "ui/ui_components.h"

#include "engine/component_registry.h"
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

void RegisterUiComponents() {
  using Engine::ComponentRegistry;
  ComponentRegistry::Register<HideSelf>("Korvel.HideSelf").Field("ttl", &HideSelf::ttl);
  ComponentRegistry::Register<DestroySelf>("Korvel.DestroySelf").Field("ttl", &DestroySelf::ttl);
  // No Korvel prefix, since the class is in the root namespace.
  ComponentRegistry::Register<SelfDestruct>("SelfDestruct")
      .Field("lifetime", &SelfDestruct::lifetime);
  ComponentRegistry::Register<ChildFinder>("Korvel.ChildFinder")
      .Field("type", &ChildFinder::type)
      .Field("Children", &ChildFinder::Children);
  ComponentRegistry::Register<MaterialFinder>("Korvel.MaterialFinder")
      .Field("MaterialList", &MaterialFinder::MaterialList);
  ComponentRegistry::Register<InvertedToggleEvent>("Korvel.InvertedToggleEvent");
  ComponentRegistry::Register<OpenUrl>("Korvel.OpenUrl").Field("url", &OpenUrl::url);
  // raycastTarget goes in through its setter, unlike the other entries, which bind data members
  // directly.
  ComponentRegistry::Register<NoDrawGraphic>("Korvel.NoDrawGraphic")
      .Property("raycastTarget", &NoDrawGraphic::SetRaycastTarget);
  ComponentRegistry::Register<Editor::RaycastTargetDetector>(
      "Korvel.Editor.RaycastTargetDetector");
  ComponentRegistry::Register<Editor::TextBestFitDetector>("Korvel.Editor.TextBestFitDetector");
}

}  // namespace Korvel
