#include "locale/locale_bind.h"

#include <optional>
#include <string>
#include <tuple>

#include "lua/bind/class.h"
#include "locale/locale_code.h"
#include "locale/localization.h"

namespace Korvel::Locale {

using LuaBind::Class;
using LuaBind::TextArgs;

void BindLocale(lua_State* L) {
  Class<Localization>(L, "Korvel.Locale.Localization")
      .StaticProperty("Ready", &Localization::Ready)
      .StaticProperty("LocaleCode", [] { return Localization::LocaleCode(); }, &Localization::SetLocaleCode)
      .Static("LocaleFile", [](const std::string& code) { return Localization::LocaleFile(code); })
      .Static("Reload", &Localization::Reload)
      .Static("LoadLocaleFile", &Localization::LoadLocaleFile)
      // ok, value = Localization.TryGet(key): value is the empty text when nothing is found.
      .Static("TryGet", [](std::optional<std::string> key) {
        std::string value;
        const bool found = key && Localization::TryGet(*key, value);
        return std::make_tuple(found, value);
      })
      // Get(key) gives the value or nil; Get(key, ...) fills its placeholders with the text
      // forms of the arguments.
      .Static("Get",
              [](std::optional<std::string> key) -> std::optional<std::string> {
                return key ? Localization::Get(*key) : std::nullopt;
              },
              [](const std::string& key, const TextArgs& args) { return Localization::Get(key, args.texts); })
      .StaticEvent("OnLanguageChanged", &Localization::OnLanguageChanged);
  Class<LocaleCode>(L, "Korvel.Locale.LocaleCode").Static("GetCode", &LocaleCode::GetCode);
}

}  // namespace Korvel::Locale
