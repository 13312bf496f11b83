/*
 * Declares the locale classes to the binding layer. One helper describes the localized components
 * and runs against either target, the component registry or a Lua state, so catalogs and scripts
 * are given the same member names. The Lua path then adds the static classes, whose lambdas turn
 * C++ lookups into shapes a script can use: nil for a missing value, or a found flag paired with a
 * text.
 */
#include "locale/locale_bind.h"

#include <optional>
#include <string>
#include <tuple>

#include "locale/locale_code.h"
#include "locale/localization.h"
#include "locale/localized_image.h"
#include "locale/localized_text.h"
#include "lua/bind/component_class.h"

namespace Korvel::Locale {

using LuaBind::Class;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;
using LuaBind::TextArgs;

namespace {

void DeclareLocalizedComponents(ComponentTarget target) {
  ComponentClass<LocalizedText>(target, "Korvel.Locale.LocalizedText")
      .Base<Engine::Component>()
      .AuthoredProperty("Key", &LocalizedText::Key, &LocalizedText::SetKey)
      .AuthoredProperty("Args", &LocalizedText::Args, &LocalizedText::SetArgs)
      .Method("Format", &LocalizedText::Format)
      .Property("Localized", &LocalizedText::Localized);
  using MVVM::Watcher::LocalizedImage;
  ComponentClass<LocalizedImage>(target, "Korvel.MVVM.Watcher.LocalizedImage")
      .Base<Engine::Component>()
      .Authored("Atlas", &LocalizedImage::Atlas)
      .AuthoredProperty("Key", &LocalizedImage::Key, &LocalizedImage::SetKey);
}

}  // namespace

void RegisterLocaleComponents() { DeclareLocalizedComponents(ComponentTarget::Registry()); }

void BindLocale(lua_State* L) {
  DeclareLocalizedComponents(ComponentTarget::Lua(L));
  Class<Localization>(L, "Korvel.Locale.Localization")
      .StaticProperty("Ready", &Localization::Ready)
      .StaticProperty("LocaleCode", [] { return Localization::LocaleCode(); }, &Localization::SetLocaleCode)
      .Static("LocaleFile", [](const std::string& code) { return Localization::LocaleFile(code); })
      .Static("Reload", &Localization::Reload)
      .Static("LoadLocaleFile", &Localization::LoadLocaleFile)
      // ok, value = Localization.TryGet(key): value is the empty text when nothing is found.
      .Static("TryGet", [](std::optional<std::string> key) {
        // The text starts empty and a nil key skips the lookup, so TryGet(nil) answers false, ""
        // instead of raising an error.
        std::string value;
        const bool found = key && Localization::TryGet(*key, value);
        return std::make_tuple(found, value);
      })
      // Get(key) gives the value or nil; Get(key, ...) fills its placeholders with the text
      // forms of the arguments.
      .Static("Get",
              [](std::optional<std::string> key) -> std::optional<std::string> {
                // A missing key is silent here and gives nil. The form with arguments below logs
                // the miss and gives the key in brackets, such as "[title]".
                return key ? Localization::Get(*key) : std::nullopt;
              },
              [](const std::string& key, const TextArgs& args) { return Localization::Get(key, args.texts); })
      .StaticEvent("OnLanguageChanged", &Localization::OnLanguageChanged);
  Class<LocaleCode>(L, "Korvel.Locale.LocaleCode").Static("GetCode", &LocaleCode::GetCode);
}

}  // namespace Korvel::Locale
