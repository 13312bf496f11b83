// The package settings of this build and the salted path hash that names packages and their
// entries. Settings are plain static fields that scripts may read and change; the hash salt is
// not among them (see hash_salt.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Package {

class PackageConfig {
 public:
  // The installed application's version: the build's version (CMake's project version) from
  // start-up on.
  static std::string AppVersion;
  // The installed content's version; replaced by the manifest's after an update check.
  static inline std::string Version = "1.0.15";
  // Attempts per HTTP request (version check, manifest, each package).
  static inline int DownloadRetriesMax = 5;
  // Seconds each of those requests may take, whole (a stalled server counts as a failure).
  static inline float DownloadTimeoutSeconds = 10;
  // Package downloads in flight at once; the rest wait for a free place.
  static inline int DownloadsInFlightMax = 8;
  // Largest download accepted, in bytes (a package, or a body kept in memory).
  static inline std::uint64_t DownloadBytesMax = 256ull * 1024 * 1024;
  // true: packages in the data directory, extracted and updated; false: read from the
  // built-in directory as shipped, scripts from loose files.
  static inline bool EnablePackageMode = true;
  static inline std::string AppStore = "GooglePlay";
  // The version-check API base URL, without a trailing slash.
  static std::string ApiUrl;
  // The update server's base URL followed by AppVersion (set by ApplyBuildVersion).
  static std::string UpdateUrl;
  // When set, the update server's base URL in place of the UpdateUrl that manifests name,
  // for the manifest and the packages alike: a local or test server. Empty by default.
  static inline std::string ContentUrl;
  // Script search paths handed to the script loader, in order.
  static inline std::vector<std::string> SearchPathList = {"Scripts", "Scripts/Shared"};

  static constexpr const char* PackagePath = "Packages";
  static constexpr const char* PackageLock = "Packages.lock";
  static constexpr const char* PackageManifest = "Packages.manifest";

  // The application version this build was made as (the project version, "1.0.15").
  static std::string BuildAppVersion();
  // Sets AppVersion back to the build's version and UpdateUrl to the update base URL followed
  // by it, as they are at start-up.
  static void ApplyBuildVersion();

  // The salted SHA-1 of `path` ("\" read as "/") as 40 lower-case hex digits, or, when
  // `split`, 42 characters with a "/" after the first and the third digit. With an empty
  // salt, `path` itself in both forms.
  static std::string HashPath(std::string_view path, bool split);
  // Hash::FileMD5 of the file; throws as it does.
  static std::string FileHash(const std::string& fileName);
};

}  // namespace Korvel::Package
