/*
 * Maps text to language values and back with two constant tables, one of names indexed by the
 * enumeration's number and one of language codes searched in order. ParseSystemLanguage tries the
 * text as a number, then as a name, and last hands it to LanguageFromLocale, which splits off the
 * language code and lets Chinese decide by the remainder. Comparisons are made on lowercased
 * copies, so the codes and markers written here must be lower case.
 */
#include "engine/system_language.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string>

namespace Engine {
namespace {

// The position is the enumeration's number, so order and count must follow SystemLanguage exactly:
// index 14 is "French". ToString and ParseSystemLanguage both rely on it.
constexpr std::array<const char*, 43> kNames = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech",
    "Danish", "Dutch", "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek",
    "Hebrew", "Hungarian", "Icelandic", "Indonesian", "Italian", "Japanese", "Korean", "Latvian",
    "Lithuanian", "Norwegian", "Polish", "Portuguese", "Romanian", "Russian", "SerboCroatian",
    "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish", "Ukrainian", "Vietnamese",
    "ChineseSimplified", "ChineseTraditional", "Unknown"};

struct CodeLanguage {
  const char* code;
  SystemLanguage language;
};

// ISO 639 codes, with the older Hebrew and Indonesian codes and the Norwegian and Serbo-Croatian
// variants.
constexpr CodeLanguage kCodes[] = {
    {"af", SystemLanguage::Afrikaans}, {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque}, {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian}, {"ca", SystemLanguage::Catalan},
    {"zh", SystemLanguage::Chinese}, {"cs", SystemLanguage::Czech},
    {"da", SystemLanguage::Danish}, {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English}, {"et", SystemLanguage::Estonian},
    {"fo", SystemLanguage::Faroese}, {"fi", SystemLanguage::Finnish},
    {"fr", SystemLanguage::French}, {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek}, {"he", SystemLanguage::Hebrew}, {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian}, {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian}, {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian}, {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean}, {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian}, {"no", SystemLanguage::Norwegian},
    {"nb", SystemLanguage::Norwegian}, {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish}, {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian}, {"ru", SystemLanguage::Russian},
    {"hr", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak}, {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish}, {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai}, {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian}, {"vi", SystemLanguage::Vietnamese}};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The byte is taken as unsigned char because std::tolower is undefined for negative values other
  // than EOF, which plain char can hold for non-ASCII text.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Expects lowercased text and searches it anywhere. The traditional markers are tried first, so
// "_hant_sg" is traditional although "sg" alone means simplified; with no marker the result is
// plain Chinese.
SystemLanguage Chinese(const std::string& rest) {
  // rest is what follows "zh": "_tw", "-hant", "_cn.utf-8", "_hk@…" …
  for (const char* traditional : {"tw", "hk", "mo", "hant"}) {
    if (rest.find(traditional) != std::string::npos) return SystemLanguage::ChineseTraditional;
  }
  for (const char* simplified : {"cn", "sg", "hans"}) {
    if (rest.find(simplified) != std::string::npos) return SystemLanguage::ChineseSimplified;
  }
  return SystemLanguage::Chinese;
}

}  // namespace

const char* ToString(SystemLanguage language) {
  // A negative value becomes a huge unsigned index, so the one comparison below catches both ends
  // of the range.
  const auto index = static_cast<std::size_t>(language);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

SystemLanguage LanguageFromLocale(std::string_view locale) {
  const std::string lower = Lower(locale);
  // Compared as a whole or with the dot, because a bare "c" prefix would also catch "ca" and "cs".
  if (lower == "c" || lower.starts_with("c.") || lower == "posix") return SystemLanguage::English;
  // "fr_fr.utf-8" splits into "fr" and "_fr.utf-8". Without a separator, end is npos and the whole
  // text is the code, as in "pt".
  const std::size_t end = lower.find_first_of("_-.@");
  const std::string code = lower.substr(0, end);
  const std::string rest = end == std::string::npos ? std::string() : lower.substr(end);
  if (code == "zh") return Chinese(rest);
  for (const auto& entry : kCodes) {
    if (code == entry.code) return entry.language;
  }
  return SystemLanguage::Unknown;
}

std::optional<SystemLanguage> ParseSystemLanguage(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Only text that is a number to its last character counts. "14" gives French and "-1" or "43"
  // gives nothing, while "14x" or an overflowing number goes on to the name and locale tests,
  // which find no match either.
  if (error == std::errc() && end == text.data() + text.size()) {
    if (number < 0 || number >= static_cast<int>(kNames.size())) return std::nullopt;
    return static_cast<SystemLanguage>(number);
  }
  const std::string lower = Lower(text);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // The name "unknown" matches here and returns Unknown as a real answer; an unrecognised locale
    // below returns nothing instead.
    if (lower == Lower(kNames[i])) return static_cast<SystemLanguage>(i);
  }
  const SystemLanguage fromLocale = LanguageFromLocale(text);
  if (fromLocale == SystemLanguage::Unknown) return std::nullopt;
  return fromLocale;
}

}  // namespace Engine
