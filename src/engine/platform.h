// What the platform supplies besides scenes: the built-in (read-only) content directory, the
// writable per-user data directory, the device identifier, the system language, and the quit
// and open-URL requests, which headless runs record instead of acting on. Main thread only, except the
// directory getters, which may be read from any thread once set.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/system_language.h"

namespace Engine {

class Platform {
 public:
  // The built-in content directory (a content root: packages, manifest, asset catalog).
  static const std::filesystem::path& BuiltinDirectory();
  static void SetBuiltinDirectory(std::filesystem::path directory);
  // Where the built-in content is read through web requests instead, on platforms that ship it
  // inside the application archive rather than as a directory (an http or https base URL).
  // Empty, the default: read it from BuiltinDirectory.
  static const std::string& BuiltinUrl();
  static void SetBuiltinUrl(std::string url);

  // The writable data directory; created on first use.
  static const std::filesystem::path& DataDirectory();
  static void SetDataDirectory(std::filesystem::path directory);

  // A stable identifier of this device: kept in the data directory once made.
  static std::string DeviceId();

  // The system language: the one set here, else KORVEL_LANGUAGE (a name such as "French", a
  // number or a locale name), else the process locale's language (LC_ALL, LC_MESSAGES, LANG;
  // English when none is set). An unreadable KORVEL_LANGUAGE is reported once as a warning.
  static SystemLanguage GetSystemLanguage();
  static void SetSystemLanguage(SystemLanguage language);
  // Forgets the language set here, so the environment decides again.
  static void ResetSystemLanguage();

  // Asks the application to quit; the frame loop stops at the end of the current frame.
  static void RequestQuit();
  static bool QuitRequested();
  static void ClearQuitRequest();

  // Asks the platform to open a link in the system browser; headless runs keep a record.
  static void OpenURL(const std::string& url);
  static const std::vector<std::string>& OpenedUrls();
  static void ClearOpenedUrls();
};

}  // namespace Engine
