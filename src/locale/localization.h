// Localization: the locale table of the current locale code, by which every user-visible text
// and every localized picture is looked up. The table is read from "Locales/<code>.json" (a
// JSON object whose members map keys to strings) through the package reader, replaced as a
// whole on each successful load, and each load is announced by OnLanguageChanged. Values may
// hold numbered placeholders "{0}", "{1}", … Static; main thread only.
#pragma once

#include <concepts>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "base/text.h"

namespace Korvel::Locale {

// A locale file that is not a JSON object of strings, or a value whose placeholders its
// arguments do not fit. The message names the file or the key.
struct LocaleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Localization {
 public:
  // Whether a table is loaded.
  static bool Ready();
  // The code of the loaded table; empty before the first successful load.
  static const std::string& LocaleCode();
  // Loads `code`'s table unless it is the code of the loaded table. A failed load leaves the
  // code and the table as they were; a file that is not a JSON object of strings throws
  // LocaleError.
  static void SetLocaleCode(const std::string& code);
  // The logical path of `code`'s table: "Locales/<code>.json".
  static std::string LocaleFile(std::string_view code);
  // Loads the current code's table again (after a package update); returns whether it loaded.
  static bool Reload();
  // Reads `code`'s table through the package reader. A missing or unreadable file logs
  // "Load localize file <path> failed" at Error level and returns false, keeping the table.
  // A file that is not a JSON object of strings throws LocaleError and keeps the table. On
  // success the table and code are replaced, OnLanguageChanged is raised (its subscribers'
  // errors reach the caller) and the answer is true.
  static bool LoadLocaleFile(const std::string& code);

  // The value of `key` into `value`; false, with `value` empty, when the key is absent or no
  // table is loaded.
  static bool TryGet(std::string_view key, std::string& value);
  // The value of `key`; none when it is absent or no table is loaded.
  static std::optional<std::string> Get(std::string_view key);
  // The value of `key` with its placeholders filled from `args`. A key that is absent (or no
  // table) gives "[<key>]" and logs "[Localize] Key=<key> not found" at Error level, so
  // callers in the middle of long work go on; a value that names an argument `args` lacks,
  // or holds a stray brace, throws LocaleError.
  static std::string Get(std::string_view key, std::span<const std::string> args);
  template <typename... Args>
    requires(sizeof...(Args) > 0 && (!std::convertible_to<const Args&, std::span<const std::string>> && ...))
  static std::string Get(std::string_view key, const Args&... args) {
    const std::string texts[] = {ToText(args)...};
    return Get(key, std::span<const std::string>(texts));
  }

  // Raised after every successful load.
  static inline Event<> OnLanguageChanged;

  // Forgets the table and its code, as before the first load (tools and tests). Not
  // reachable from scripts.
  static void Clear();
};

}  // namespace Korvel::Locale
