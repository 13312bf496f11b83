// PackageUpdater: brings the data directory's package set up to the newest content version
// published for the installed application version. It fetches the manifest published under
// the current manifest's UpdateUrl (PackageConfig::ContentUrl, when set, stands in for the
// UpdateUrl of every manifest), compares versions, downloads every package whose MD5 changed —
// all started together, at most PackageConfig::DownloadsInFlightMax of them moving at once,
// each with its own retries — and only when every download succeeded deletes the packages the
// new manifest no longer lists and adopts and saves the new manifest.
//
// The update server is outside input: its manifest must be valid JSON naming packages by
// exactly 40 lower-case hex digits with dotted versions, or it is refused; every download has a
// time-out and a size cap (PackageConfig::DownloadBytesMax); a package goes to a temporary file,
// must match the MD5 the new manifest lists, and only then is renamed into place; the manifest
// is written whole (temporary file, flush, rename). A package's MD5 is computed on a worker
// thread, so a large package does not stall frames.
//
// Every operation is a routine that runs across frames; the downloads run on CoroutineRunner,
// so a restart stops those still in flight. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "package/package_manifest.h"

namespace Korvel::Package {

class PackageUpdater {
 public:
  using Bytes = std::vector<std::uint8_t>;
  // Receives the downloaded body, or none when every attempt failed.
  using ReportHandler = std::function<void(const std::optional<Bytes>&)>;
  using ManifestHandler = std::function<void(const std::optional<PackageManifest>&)>;

  // The counters of the latest update: packages to download, downloaded, failed, and the
  // progress when the downloads started.
  struct Counters {
    int updateCount = 0;
    int successCount = 0;
    int failedCount = 0;
    float originProgress = 0;
  };

  // GETs `url` with up to `retries` attempts (each within PackageConfig::DownloadTimeoutSeconds,
  // at most PackageConfig::DownloadBytesMax bytes) and calls `reportHandler` once with the
  // body, or with none when every attempt failed. Each failed attempt publishes the error tip
  // "DownloadFileFail" ({0} the URL, {1} why) and waits until the end of the frame; the
  // outcome is logged as "Download: <url> success" or, at Error level, "Download: <url> failed".
  static Engine::Routine DownloadFile(std::string url, int retries, ReportHandler reportHandler);

  // Checks for and downloads an update of `localPackageManifest`'s package set. Calls
  // `reportManifest` with the new manifest once every changed package is in place and the
  // dropped ones are deleted; with none when the manifest was not fetched or was refused, or a
  // download failed; not at all when no update is needed (the same application version and a
  // newer content version is what needs one).
  static Engine::Routine UpdatePackage(PackageManifest localPackageManifest, ManifestHandler reportManifest);
  // The update step of the launch, on PackageLoader's current manifest (set by the
  // extraction): a new manifest is saved as the data Packages.manifest and becomes PackageLoader's;
  // PackageConfig::Version then follows the manifest kept. Calls `updateSuccess(true)` when the
  // data directory is up to date (updated, or nothing newer), `updateSuccess(false)` when the
  // update failed or there was no current manifest.
  static Engine::Routine UpdatePackage(std::function<void(bool)> updateSuccess);

  static const Counters& LastCounters();

  // True for a name the update server may give a package: 40 lower-case hex digits.
  static bool IsPackageName(std::string_view name);
};

}  // namespace Korvel::Package
