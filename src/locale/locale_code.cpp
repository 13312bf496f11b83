#include "locale/locale_code.h"

#include <array>

namespace Korvel::Locale {

namespace {

// Indexed by the system-language value. Plain Chinese keeps its upper-case region, the two
// scripts of Chinese are lower case.
constexpr std::array<const char*, 42> kCodes = {
    "af", "ar", "eu", "be", "bg", "ca", "zh-CN", "cs", "da", "nl",
    "en", "et", "fo", "fi", "fr", "de", "el", "he", "hu", "is",
    "id", "it", "ja", "ko", "lv", "lt", "no", "pl", "pt", "ro",
    "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi",
    "zh-hans", "zh-hant",
};

}  // namespace

std::string LocaleCode::GetCode(std::int32_t language) {
  if (language < 0 || static_cast<std::size_t>(language) >= kCodes.size()) return {};
  return kCodes[static_cast<std::size_t>(language)];
}

}  // namespace Korvel::Locale
