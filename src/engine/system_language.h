// The system languages the platform reports, numbered as the locale tables expect them
// (Afrikaans 0 … Chinese, traditional 41; Unknown 42), and how a locale name or a language
// name becomes one. Plain functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

enum class SystemLanguage : std::int32_t {
  Afrikaans = 0, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
  English, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
  Indonesian, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese,
  Romanian, Russian, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish,
  Ukrainian, Vietnamese, ChineseSimplified, ChineseTraditional, Unknown
};

// "English", "SerboCroatian", … as the enumeration names them.
const char* ToString(SystemLanguage language);

// The language of a POSIX locale name such as "fr_FR.UTF-8", "zh_TW" or "pt": by its language
// code, with Chinese told apart by region or script (mainland and Singapore simplified, Taiwan,
// Hong Kong and Macau traditional). "C" and "POSIX" are English. Unknown for other codes.
SystemLanguage LanguageFromLocale(std::string_view locale);

// A language written as its name ("French", case ignored), its number ("14") or a locale
// name ("fr_FR"); nothing when the text is none of these.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text);

}  // namespace Engine
