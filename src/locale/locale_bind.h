// Localization as catalogs and scripts see it. RegisterLocaleComponents registers the two
// localized components with the engine's component registry: "Korvel.Locale.LocalizedText"
// (Key, Args) and "Korvel.MVVM.Watcher.LocalizedImage" (Atlas, Key); safe to call more than
// once. BindLocale declares, in a Lua state, the static Localization (its table, code, lookups
// and OnLanguageChanged), LocaleCode and LocalizedText under "Korvel.Locale", and
// LocalizedImage under "Korvel.MVVM.Watcher". Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::Locale {

void RegisterLocaleComponents();
void BindLocale(lua_State* L);

}  // namespace Korvel::Locale
