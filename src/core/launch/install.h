// The top of the system: what a program does once to carry all of it, beside the launch
// sequence (game_launcher.h) that runs it. Main thread only.
#pragma once

namespace Korvel {

// Registers every library's authorable components with the engine's component registry, so
// catalogs can author them and scripts can add them, and makes every Lua environment
// LuaManager builds from now on carry every library's bindings; both in layer order. Also
// installs Audio::RunSettingsChunk as the audio settings reader. Needs no Lua state. Safe to
// call more than once.
void InstallSystem();

}  // namespace Korvel
