// Localization as scripts see it, under "Korvel.Locale": the static Localization (its table,
// code, lookups and OnLanguageChanged) and LocaleCode. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::Locale {

void BindLocale(lua_State* L);

}  // namespace Korvel::Locale
