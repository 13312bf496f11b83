// Content packages as scripts see them: the package settings, the package reader and the
// manifest under "Korvel.Package", and the digests and small utilities beside them under
// "Korvel". The hash salt is not reachable. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::Package {

void BindPackage(lua_State* L);

}  // namespace Korvel::Package
