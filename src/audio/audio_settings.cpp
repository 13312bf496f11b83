/*
 * Restores the saved music and sound switches by running a Lua chunk from disk and reading two
 * booleans from the table it returns. AudioSettings::Read loads the bytes and calls RunChunk,
 * which must be set before the first read; RunSettingsChunk is written to fill that place. Errors
 * travel as exceptions up to Read, which logs them and returns empty switches.
 */
#include "audio/audio_settings.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "engine/console.h"
#include "engine/platform.h"
#include "lua/lua_manager.h"

namespace Korvel::Audio {

namespace {

// One switch of the settings table on top of the stack: empty when absent.
std::optional<bool> ReadSwitch(lua_State* L, const char* key) {
  lua_pushstring(L, key);
  // Replaces the key with its value, so a single pop restores the stack. Raw access bypasses
  // metamethods.
  const int type = lua_rawget(L, -2);
  std::optional<bool> value;
  if (type == LUA_TBOOLEAN) value = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  // Checked after the pop so that throwing leaves just the table on the stack, as the caller
  // expects.
  if (type != LUA_TNIL && type != LUA_TBOOLEAN) {
    throw std::runtime_error(std::string("appData.bin: '") + key + "' is not a boolean");
  }
  return value;
}

}  // namespace

SavedSwitches RunSettingsChunk(const std::string& bytes) {
  LuaManager* manager = LuaManager::Instance().Get();
  if (!manager || !manager->LuaEnv()) throw std::logic_error("appData.bin: there is no Lua environment");
  LuaBind::LuaRef result = manager->LuaEnv()->LoadString(bytes, "chunk").Call<LuaBind::LuaRef>();
  lua_State* L = manager->L();
  LuaBind::HostScope scope(L);
  if (!result.Valid()) throw std::runtime_error("appData.bin does not return a table");
  result.Push(L);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    throw std::runtime_error("appData.bin does not return a table");
  }
  SavedSwitches switches;
  try {
    switches.music = ReadSwitch(L, "music");
    switches.sound = ReadSwitch(L, "sound");
  } catch (...) {
    // ReadSwitch has already removed its own value, so one pop takes off the table.
    lua_pop(L, 1);
    throw;
  }
  lua_pop(L, 1);
  return switches;
}


std::function<SavedSwitches(const std::string& chunk)> AudioSettings::RunChunk;

std::filesystem::path AudioSettings::FilePath() {
  return Engine::Platform::DataDirectory() / "LocalData" / "appData.bin";
}

SavedSwitches AudioSettings::Read() {
  const auto path = FilePath();
  // This check sits outside the try block, so it uses the overload that reports through an error
  // code; a path that cannot be examined counts as absent.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return {};
  try {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end-of-file bit, and so
    // throws here.
    if (!file.good() && !file.eof()) throw std::runtime_error("cannot read " + path.string());
    if (!RunChunk) throw std::runtime_error("no Lua environment to run " + path.string());
    return RunChunk(bytes);
  } catch (const std::exception& error) {
    Engine::Console::Error(std::string("Reading the audio settings failed: ") + error.what());
  } catch (...) {
    Engine::Console::Error("Reading the audio settings failed: unknown error");
  }
  return {};
}

}  // namespace Korvel::Audio
