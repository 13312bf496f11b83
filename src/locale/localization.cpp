/*
 * Holds the current locale code and its table in one function-local state, which the lookups read
 * and LoadLocaleFile replaces. A load runs in a fixed order: read the text, parse it into a new
 * table, swap table and code, then raise OnLanguageChanged. Nothing is changed until parsing has
 * succeeded, so a failed load leaves the earlier language in use.
 */
#include "locale/localization.h"

#include <memory>
#include <utility>

#include "base/ordered_map.h"
#include "core/log.h"
#include "engine/json_reader.h"
#include "package/package_error.h"
#include "package/package_loader.h"

namespace Korvel::Locale {

namespace {

using Table = OrderedMap<std::string, std::string>;

struct State {
  std::string localeCode_;
  // Null means no table is loaded, which is what Ready tests. A file holding just {} gives an
  // empty table and still counts as loaded.
  std::unique_ptr<Table> localizeDict_;
};

State& Current() {
  static State state;
  return state;
}

// The text of the file at `path`, or none when it is missing or its package cannot be read.
std::optional<std::string> ReadLocaleText(const std::string& path) {
  try {
    return Package::PackageLoader::ReadAllText(path);
  } catch (const Package::PackageError&) {
    // Only package errors become "no text"; any other exception passes through to the caller.
    return std::nullopt;
  }
}

std::unique_ptr<Table> ParseTable(const std::string& path, std::string_view text) {
  // A byte-order mark may lead a UTF-8 file; it is not part of the document.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  nlohmann::ordered_json document;
  try {
    document = Engine::ParseJson(text);
  } catch (const std::exception& error) {
    throw LocaleError(path + " is not JSON: " + error.what());
  }
  if (!document.is_object()) throw LocaleError(path + " is not a JSON object of strings");
  auto table = std::make_unique<Table>();
  for (const auto& [key, value] : document.items()) {
    if (!value.is_string()) {
      throw LocaleError(path + ": the value of \"" + key + "\" is not a string");
    }
    (*table)[key] = value.get<std::string>();
  }
  return table;
}

// The pointer leads into the loaded table, so it must not be kept across a load or Clear.
const std::string* Find(std::string_view key) {
  const State& state = Current();
  if (!state.localizeDict_) return nullptr;
  return state.localizeDict_->Find(std::string(key));
}

}  // namespace

bool Localization::Ready() { return Current().localizeDict_ != nullptr; }

const std::string& Localization::LocaleCode() { return Current().localeCode_; }

void Localization::SetLocaleCode(const std::string& code) {
  // Before the first load the stored code is empty, so without the Ready test an empty code would
  // look already loaded.
  if (Ready() && code == Current().localeCode_) return;
  LoadLocaleFile(code);
}

std::string Localization::LocaleFile(std::string_view code) { return Format("Locales/{0}.json", code); }

// The argument refers to the stored code itself, so LoadLocaleFile later assigns that string to
// itself, which leaves it unchanged.
bool Localization::Reload() { return LoadLocaleFile(Current().localeCode_); }

bool Localization::LoadLocaleFile(const std::string& code) {
  const std::string path = LocaleFile(code);
  const std::optional<std::string> text = ReadLocaleText(path);
  if (!text) {
    Log::Errorf("Load localize file {0} failed", path);
    return false;
  }
  std::unique_ptr<Table> table = ParseTable(path, *text);
  State& state = Current();
  state.localizeDict_ = std::move(table);
  state.localeCode_ = code;
  // Raised last, so subscribers that look up keys already see the new table and code. If one
  // throws, the new language stays in place.
  OnLanguageChanged.Invoke();
  return true;
}

bool Localization::TryGet(std::string_view key, std::string& value) {
  const std::string* found = Find(key);
  value = found ? *found : std::string();
  return found != nullptr;
}

std::optional<std::string> Localization::Get(std::string_view key) {
  const std::string* found = Find(key);
  if (!found) return std::nullopt;
  return *found;
}

std::string Localization::Get(std::string_view key, std::span<const std::string> args) {
  const std::string* found = Find(key);
  if (!found) {
    Log::Errorf("[Localize] Key={0} not found", key);
    return "[" + std::string(key) + "]";
  }
  // No result means the placeholders and arguments disagree: "{0}/{1}" with a single argument ends
  // in LocaleError.
  std::optional<std::string> filled = TryFormatList(*found, args);
  if (!filled) {
    throw LocaleError("the value of \"" + std::string(key) + "\" does not fit " +
                      std::to_string(args.size()) + " argument(s): " + *found);
  }
  return std::move(*filled);
}

// Raises no event, so subscribers are not told that the table is gone.
void Localization::Clear() {
  State& state = Current();
  state.localizeDict_.reset();
  state.localeCode_.clear();
}

}  // namespace Korvel::Locale
