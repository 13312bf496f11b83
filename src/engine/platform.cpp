/*
 * Keeps the process-wide platform settings in one static object that all Platform functions read
 * or write. The directories, the device id and the language are worked out when first asked for
 * and then kept until a setter replaces or resets them. Quit and open-URL requests are only
 * recorded here for others to read. Getters that return references expose the stored object
 * itself, so a later setter changes what the holder sees.
 */
#include "engine/platform.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <system_error>

#include "engine/console.h"

namespace Engine {
namespace {

struct PlatformState {
  std::filesystem::path builtin;
  std::string builtinUrl;
  std::filesystem::path data;
  bool quit = false;
  std::vector<std::string> openedUrls;
  std::string deviceId;
  std::optional<SystemLanguage> language;
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
PlatformState& State() {
  static PlatformState state;
  return state;
}

std::filesystem::path DefaultDataDirectory() {
  // A variable that is set but empty counts as unset, here and in the other lookups.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    return std::filesystem::path(xdg) / "korvel";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "korvel";
  }
  return std::filesystem::temp_directory_path() / "korvel";
}

SystemLanguage LanguageFromEnvironment() {
  if (const char* chosen = std::getenv("KORVEL_LANGUAGE"); chosen && *chosen) {
    // A value that cannot be parsed warns and falls through to the locale variables.
    if (auto language = ParseSystemLanguage(chosen)) return *language;
    Console::Warning(std::string("KORVEL_LANGUAGE names no language: ") + chosen);
  }
  // The first non-empty variable decides alone, in the precedence POSIX gives them.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* locale = std::getenv(variable); locale && *locale) {
      return LanguageFromLocale(locale);
    }
  }
  return SystemLanguage::English;
}

}  // namespace

const std::filesystem::path& Platform::BuiltinDirectory() {
  auto& state = State();
  // The working directory is captured once; changing it later does not move the content root.
  if (state.builtin.empty()) state.builtin = std::filesystem::current_path();
  return state.builtin;
}

void Platform::SetBuiltinDirectory(std::filesystem::path directory) {
  State().builtin = std::move(directory);
}

const std::string& Platform::BuiltinUrl() { return State().builtinUrl; }

void Platform::SetBuiltinUrl(std::string url) { State().builtinUrl = std::move(url); }

const std::filesystem::path& Platform::DataDirectory() {
  auto& state = State();
  if (state.data.empty()) state.data = DefaultDataDirectory();
  // Runs on every call, so a directory deleted meanwhile is made again. The error code overload
  // keeps a failure from throwing; it shows up when a file is opened.
  std::error_code error;
  std::filesystem::create_directories(state.data, error);
  return state.data;
}

void Platform::SetDataDirectory(std::filesystem::path directory) {
  State().data = std::move(directory);
  // The id belongs to the data directory, so the next DeviceId must consult the new one.
  State().deviceId.clear();
}

std::string Platform::DeviceId() {
  auto& state = State();
  if (!state.deviceId.empty()) return state.deviceId;
  const auto file = DataDirectory() / "device-id";
  // Reads straight into the cached id; a missing file or an empty first line falls through to
  // making a new one.
  if (std::ifstream in(file); in && std::getline(in, state.deviceId) && !state.deviceId.empty()) {
    return state.deviceId;
  }
  std::random_device entropy;
  std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
  static const char* digits = "0123456789abcdef";
  state.deviceId.clear();
  // The low four bits pick each hex digit: a draw ending in binary 1011 is 11 and gives 'b'.
  for (int i = 0; i < 32; ++i) state.deviceId += digits[generator() & 15];
  // When saving fails, the id still holds in memory until the process ends or the data directory
  // is set again.
  if (std::ofstream out(file); !(out << state.deviceId << "\n")) {
    Console::Warning("device id could not be saved in " + file.string());
  }
  return state.deviceId;
}

SystemLanguage Platform::GetSystemLanguage() {
  auto& state = State();
  // Cached, so the environment is read again only after a reset.
  if (!state.language) state.language = LanguageFromEnvironment();
  return *state.language;
}

void Platform::SetSystemLanguage(SystemLanguage language) { State().language = language; }
void Platform::ResetSystemLanguage() { State().language.reset(); }

void Platform::RequestQuit() { State().quit = true; }
bool Platform::QuitRequested() { return State().quit; }
void Platform::ClearQuitRequest() { State().quit = false; }

void Platform::OpenURL(const std::string& url) {
  State().openedUrls.push_back(url);
  Console::Log("open url: " + url);
}

const std::vector<std::string>& Platform::OpenedUrls() { return State().openedUrls; }
void Platform::ClearOpenedUrls() { State().openedUrls.clear(); }

}  // namespace Engine
