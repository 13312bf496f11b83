// The music and sound switches saved by the scripts in "LocalData/appData.bin" of the data
// directory. The file is a Lua chunk (source or compiled) that returns a table with the
// boolean members "music" and "sound". Running it needs the Lua environment, which sits
// above audio, so audio reads the file and hands it to a seam the Lua layer fills in.
//
// The seam (install it once the Lua environment exists; main thread only):
//
//   Korvel::Audio::AudioSettings::RunChunk =
//       [](const std::string& bytes) -> Korvel::Audio::SavedSwitches {
//         // run `bytes` in LuaManager.Instance's environment as a chunk named "chunk",
//         // take its first result, throw when it is not a table, read "music" and "sound"
//         // (a missing key stays empty; a present non-boolean value throws), release the
//         // table, and return the two values.
//       };
//
// Any exception the seam throws is written to the engine's error log by the reader, and the
// switches keep their defaults (on).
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

struct AudioSettings {
  // Runs the file's bytes as a chunk and returns its switches; throws on any error. Empty
  // until the Lua layer installs it.
  static inline std::function<SavedSwitches(const std::string& chunk)> RunChunk;

  // Data directory / "LocalData" / "appData.bin".
  static std::filesystem::path FilePath();

  // The saved switches: both empty when the file does not exist. Errors (an unreadable file,
  // no seam installed, anything the seam throws) go to the engine's error log and give both
  // empty.
  static SavedSwitches Read();
};

}  // namespace Korvel::Audio
