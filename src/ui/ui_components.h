// Registers the small UI components with the engine's component registry under their full
// names: "Korvel.HideSelf" (ttl), "Korvel.DestroySelf" (ttl), "SelfDestruct" (lifetime),
// "Korvel.ChildFinder" (type, Children), "Korvel.MaterialFinder" (MaterialList),
// "Korvel.InvertedToggleEvent", "Korvel.OpenUrl" (url), "Korvel.NoDrawGraphic"
// (raycastTarget), "Korvel.Editor.RaycastTargetDetector", "Korvel.Editor.TextBestFitDetector".
// Safe to call more than once. Main thread only.
#pragma once

namespace Korvel {

void RegisterUiComponents();

}  // namespace Korvel
