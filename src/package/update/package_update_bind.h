// Extraction and update as scripts see them, under "Korvel.Package": PackageNotify,
// PackageExtractor and PackageUpdater. Each routine operation starts on CoroutineRunner and
// hands back its Engine.RoutineHandle. A script's file copies stay inside the built-in (source)
// and data (destination) directories. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::Package {

void BindPackageUpdate(lua_State* L);

}  // namespace Korvel::Package
