// Registers the authorable components of the application core with the engine's component
// registry: "Korvel.UpdateManager", "Korvel.CoroutineRunner" and "Korvel.GameApp"
// (LaunchScene). Safe to call more than once. Main thread only.
#pragma once

namespace Korvel {

void RegisterCoreComponents();

}  // namespace Korvel
