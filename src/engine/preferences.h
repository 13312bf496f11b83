// Preferences: the player's saved settings, string, integer and float values by key, kept
// in "preferences.json" in the platform's data directory. Values are read from the file on
// first use and written by Save (and when the Runtime quits, if something changed). A value
// read with another type than it was stored with gives the default. Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

class Preferences {
 public:
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetString(std::string_view key, std::string_view value);
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static void SetFloat(std::string_view key, float value);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes the file through a temporary file that is flushed to disk before it replaces the
  // old one. Returns false when that failed (a full disk, say): the failure is logged as a
  // console error, the previous file stays in place and the changes stay unsaved. Strings
  // that are not UTF-8 are saved with their bad bytes replaced by U+FFFD.
  static bool Save();
  // Changes since the last load or save.
  static bool Dirty();
  // Forgets the values in memory; the next read loads the file again.
  static void Reload();
  static std::filesystem::path FilePath();
};

}  // namespace Engine
