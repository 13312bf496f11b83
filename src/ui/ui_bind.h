// The small UI components and the guide finger as catalogs and scripts see them.
// RegisterUiComponents registers them with the engine's component registry under their full
// names: "Korvel.GuideFinger" (Finger), "Korvel.HideSelf"
// (ttl), "Korvel.DestroySelf" (ttl), "SelfDestruct" (lifetime), "Korvel.ChildFinder" (type,
// Children), "Korvel.MaterialFinder" (MaterialList), "Korvel.InvertedToggleEvent",
// "Korvel.OpenUrl" (url), "Korvel.NoDrawGraphic" (raycastTarget),
// "Korvel.Editor.RaycastTargetDetector", "Korvel.Editor.TextBestFitDetector". Safe to call
// more than once. BindUi declares them in a Lua state under "Korvel"
// (SelfDestruct, in the root namespace, is a global). Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel {

void RegisterUiComponents();
void BindUi(lua_State* L);

}  // namespace Korvel
