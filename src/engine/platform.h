// What the platform supplies besides scenes: the built-in (read-only) content directory, the
// writable per-user data directory, the device identifier, and the quit and open-URL
// requests, which headless runs record instead of acting on. Main thread only, except the
// directory getters, which may be read from any thread once set.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Engine {

class Platform {
 public:
  // The built-in content directory (a content root: packages, manifest, asset catalog).
  static const std::filesystem::path& BuiltinDirectory();
  static void SetBuiltinDirectory(std::filesystem::path directory);

  // The writable data directory; created on first use.
  static const std::filesystem::path& DataDirectory();
  static void SetDataDirectory(std::filesystem::path directory);

  // A stable identifier of this device: kept in the data directory once made.
  static std::string DeviceId();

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
