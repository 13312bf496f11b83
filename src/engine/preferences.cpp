#include "engine/preferences.h"

#include <fstream>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/console.h"
#include "engine/platform.h"

namespace Engine {
namespace {

struct PreferenceState {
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
  state.values = nlohmann::ordered_json::object();
  const auto path = Preferences::FilePath();
  std::ifstream in(path);
  if (!in) return *state.values;
  try {
    auto parsed = nlohmann::ordered_json::parse(in);
    if (parsed.is_object()) {
      state.values = std::move(parsed);
    } else {
      Console::Warning("preferences file is not a JSON object, starting empty: " + path.string());
    }
  } catch (const nlohmann::json::exception& error) {
    Console::Warning("preferences file could not be read, starting empty: " + path.string() +
                     ": " + error.what());
  }
  return *state.values;
}

const nlohmann::ordered_json* Lookup(std::string_view key) {
  auto& values = Values();
  auto found = values.find(std::string(key));
  return found == values.end() ? nullptr : &*found;
}

void Store(std::string_view key, nlohmann::ordered_json value) {
  Values()[std::string(key)] = std::move(value);
  State().dirty = true;
}

}  // namespace

std::filesystem::path Preferences::FilePath() { return Platform::DataDirectory() / "preferences.json"; }

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) {
  const auto* value = Lookup(key);
  return value && value->is_string() ? value->get<std::string>() : std::string(defaultValue);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  Store(key, std::string(value));
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
  const auto* value = Lookup(key);
  return value && value->is_number_integer() ? value->get<int>() : defaultValue;
}

void Preferences::SetInt(std::string_view key, int value) { Store(key, value); }

float Preferences::GetFloat(std::string_view key, float defaultValue) {
  const auto* value = Lookup(key);
  return value && value->is_number_float() ? value->get<float>() : defaultValue;
}

void Preferences::SetFloat(std::string_view key, float value) {
  Store(key, static_cast<double>(value));
}

bool Preferences::HasKey(std::string_view key) { return Lookup(key) != nullptr; }

void Preferences::DeleteKey(std::string_view key) {
  if (Values().erase(std::string(key)) > 0) State().dirty = true;
}

void Preferences::DeleteAll() {
  Values() = nlohmann::ordered_json::object();
  State().dirty = true;
}

void Preferences::Save() {
  const auto path = FilePath();
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << Values().dump(2) << '\n';
    if (!out) {
      Console::Error("preferences could not be written to " + temporary.string());
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    Console::Error("preferences could not be saved to " + path.string() + ": " + error.message());
    return;
  }
  State().dirty = false;
}

bool Preferences::Dirty() { return State().dirty; }

void Preferences::Reload() {
  State().values.reset();
  State().dirty = false;
}

}  // namespace Engine
