// The music and sound switches saved by the scripts in "LocalData/appData.bin" of the data
// directory. The file is a Lua chunk (source or compiled) that returns a table with the
// boolean members "music" and "sound"; it runs in LuaManager.Instance's environment.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Korvel::Audio {

struct SavedSwitches {
  std::optional<bool> music;  // empty when the table has no "music" key
  std::optional<bool> sound;  // empty when the table has no "sound" key
};

// Runs `bytes` in LuaManager.Instance's environment as a chunk named "chunk", takes its
// first result and reads its "music" and "sound" members (a missing key stays empty). Throws
// when there is no environment, the chunk fails, its result is not a table, or a present
// member is not a boolean.
SavedSwitches RunSettingsChunk(const std::string& bytes);

struct AudioSettings {
  // Runs the file's bytes as a chunk and returns its switches; throws on any error. Empty
  // until the program installs RunSettingsChunk (tests install stand-ins).
  static std::function<SavedSwitches(const std::string& chunk)> RunChunk;

  // Data directory / "LocalData" / "appData.bin".
  static std::filesystem::path FilePath();

  // The saved switches: both empty when the file does not exist. Errors (an unreadable file,
  // an empty RunChunk, anything RunChunk throws) go to the engine's error log and give both
  // empty.
  static SavedSwitches Read();
};

}  // namespace Korvel::Audio
