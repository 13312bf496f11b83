/*
 * Holds the settings as one JSON object in memory that all calls share. Reads go through Lookup
 * and writes through Store, and both reach the object through Values, which loads the file on
 * first use. Setters change memory only and mark it dirty; Save writes the whole object back. A
 * missing or unusable file counts as empty, so reads then give their defaults.
 */
#include "engine/preferences.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/console.h"
#include "engine/file_writer.h"
#include "engine/json_reader.h"
#include "engine/platform.h"

namespace Engine {
namespace {

struct PreferenceState {
  // No value means not loaded yet, which differs from a loaded but empty object.
  std::optional<nlohmann::ordered_json> values;  // loaded on first use
  bool dirty = false;
};

PreferenceState& State() {
  static PreferenceState state;
  return state;
}

nlohmann::ordered_json& Values() {
  auto& state = State();
  if (state.values) return *state.values;
  // Set before the file is touched, so every failure below leaves a usable empty object, and the
  // load is not tried again until Reload.
  state.values = nlohmann::ordered_json::object();
  const auto path = Preferences::FilePath();
  std::ifstream in(path, std::ios::binary);
  if (!in) return *state.values;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto unreadable = [&](const char* what) {
    Console::Warning("preferences file could not be read, starting empty: " + path.string() +
                     ": " + what);
  };
  try {
    auto parsed = ParseJson<nlohmann::ordered_json>(text);
    if (parsed.is_object()) {
      state.values = std::move(parsed);
    } else {
      Console::Warning("preferences file is not a JSON object, starting empty: " + path.string());
    }
  } catch (const nlohmann::json::exception& error) {
    unreadable(error.what());
  } catch (const JsonDepthError& error) {
    unreadable(error.what());
  }
  return *state.values;
}

// The pointer aims into the stored object: use it before anything is stored, deleted or reloaded.
const nlohmann::ordered_json* Lookup(std::string_view key) {
  auto& values = Values();
  auto found = values.find(std::string(key));
  return found == values.end() ? nullptr : &*found;
}

void Store(std::string_view key, nlohmann::ordered_json value) {
  Values()[std::string(key)] = std::move(value);
  // Set even when the new value equals the old one.
  State().dirty = true;
}

}  // namespace

std::filesystem::path Preferences::FilePath() { return Platform::DataDirectory() / "preferences.json"; }

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
  const auto* value = Lookup(key);
  // The type check comes first because get would throw on a value of another type.
  return value && value->is_string() ? value->get<std::string>() : std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  Store(key, std::string(value));
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
  const auto* value = Lookup(key);
  // A number written with a fraction, even 3.0, is not an integer here and gives the default.
  return value && value->is_number_integer() ? value->get<int>() : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) { Store(key, value); }

float Preferences::GetFloat(std::string_view key, float defaultValue) {
  const auto* value = Lookup(key);
  return value && value->is_number_float() ? value->get<float>() : defaultValue;
}

void Preferences::SetFloat(std::string_view key, float value) {
  // Kept as a floating-point number so that the type survives the file: 2 is written as 2.0 and
  // GetFloat accepts it after a reload, where a plain 2 would give the default. Widening to double
  // loses nothing.
  Store(key, static_cast<double>(value));
}

bool Preferences::HasKey(std::string_view key) { return Lookup(key) != nullptr; }

void Preferences::DeleteKey(std::string_view key) {
  // Deleting an absent key leaves the dirty flag as it was.
  if (Values().erase(std::string(key)) > 0) State().dirty = true;
}

void Preferences::DeleteAll() {
  // Only memory is emptied; the file keeps its contents until Save.
  Values() = nlohmann::ordered_json::object();
  State().dirty = true;
}

bool Preferences::Save() {
  // Bytes that are not UTF-8 cannot be written as JSON text; they are saved as U+FFFD rather
  // than failing this save and every later one.
  const std::string text =
      Values().dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  try {
    WriteFileAtomically(FilePath(), text);
  } catch (const std::system_error& error) {
    Console::Error(std::string("preferences could not be saved: ") + error.what());
    return false;
  }
  // Reached only after a successful write, so a failed save stays dirty and can be tried again.
  State().dirty = false;
  return true;
}

bool Preferences::Dirty() { return State().dirty; }

void Preferences::Reload() {
  // Dropping the object, rather than emptying it, is what makes Values read the file again;
  // unsaved changes are lost.
  State().values.reset();
  State().dirty = false;
}

}  // namespace Engine
