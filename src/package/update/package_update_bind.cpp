/*
 * Registers the launch's progress events, extraction and update with Lua. Routines are not handed
 * to scripts directly: each binding passes its routine to Run, which starts it and returns a
 * handle while the work goes on. Paths from scripts go through Confined first, so a refused path
 * throws before any routine is created. Script callbacks are wrapped where their signature differs
 * from the C++ handler's.
 */
#include "package/update/package_update_bind.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/url.h"
#include "core/coroutine_runner.h"
#include "engine/platform.h"
#include "lua/bind/class.h"
#include "package/update/package_extractor.h"
#include "package/update/package_notify.h"
#include "package/update/package_updater.h"

namespace Korvel::Package {
namespace {

namespace fs = std::filesystem;
using LuaBind::Class;
using Bytes = std::vector<std::uint8_t>;

// `path` (relative to `directory`, or absolute) when it stays inside `directory`; scripts
// come from downloaded packages and may not reach other files through a copy.
fs::path Confined(const fs::path& directory, const std::string& path, const char* what) {
  // weakly_canonical resolves links and `..` but accepts a path whose end does not exist yet, as a
  // new destination needs. In `/data`, `a/../b` becomes `/data/b` and is accepted, while `../x`
  // becomes `/x` and is refused. The directory itself is refused too, since a copy has to name a
  // file.
  std::error_code error;
  const fs::path base = fs::weakly_canonical(directory, error);
  const fs::path resolved = fs::weakly_canonical(fs::path(path).is_absolute() ? fs::path(path) : directory / path, error);
  if (path.empty() || error || !IsInside(resolved, base) || resolved == base) {
    throw std::invalid_argument(std::string(what) + " must name a file inside " + directory.string() + ": " + path);
  }
  return resolved;
}

Engine::RoutineHandle Run(Engine::Routine routine) { return CoroutineRunner::Run(std::move(routine)); }

}  // namespace

void BindPackageUpdate(lua_State* L) {
  // Writing Progress from a script goes through SetProgress, so it raises OnProgressChanged as
  // well.
  Class<PackageNotify>(L, "Korvel.Package.PackageNotify")
      .StaticEvent("OnVersionChanged", &PackageNotify::OnVersionChanged)
      .StaticEvent("OnTipsChanged", &PackageNotify::OnTipsChanged)
      .StaticEvent("OnProgressChanged", &PackageNotify::OnProgressChanged)
      .Static("ChangeVersion", &PackageNotify::ChangeVersion)
      .Static("ChangeTips", &PackageNotify::ChangeTips)
      .StaticProperty("Progress", &PackageNotify::Progress, &PackageNotify::SetProgress);

  Class<PackageExtractor>(L, "Korvel.Package.PackageExtractor")
      .Static("ExtractPackage", [] { return Run(PackageExtractor::ExtractPackage()); })
      .Static("ExtractFile", [](const std::string& filePath) {
        // Called only for the check, with the results dropped: ExtractFile needs the relative
        // path, which it joins to both directories itself.
        Confined(Engine::Platform::BuiltinDirectory(), filePath, "ExtractFile: the path");
        Confined(Engine::Platform::DataDirectory(), filePath, "ExtractFile: the path");
        return Run(PackageExtractor::ExtractFile(filePath));
      })
      .Static("CopyFile", [](const std::string& srcFile, const std::string& dstFile) {
        const std::string source =
            IsWebUrl(srcFile) ? srcFile : Confined(Engine::Platform::BuiltinDirectory(), srcFile, "CopyFile: the source").string();
        // The destination is checked for URL sources as well, and the resolved path is what gets
        // written. No CopyResult is passed, so a script learns of a failed copy from the error
        // tip.
        return Run(PackageExtractor::CopyFile(source, Confined(Engine::Platform::DataDirectory(), dstFile, "CopyFile: the destination")));
      });

  Class<PackageUpdater>(L, "Korvel.Package.PackageUpdater")
      .Static("DownloadFile",
              [](std::string url, int retries, std::function<void(std::optional<Bytes>)> reportHandler) {
                return Run(PackageUpdater::DownloadFile(std::move(url), retries,
                                                        [reportHandler](const std::optional<Bytes>& data) {
                                                          // The wrapper is never empty, so DownloadFile's own
                                                          // test for a missing handler cannot catch an empty
                                                          // script callback; calling one would throw.
                                                          if (reportHandler) reportHandler(data);
                                                        }));
              })
      .Static("UpdatePackage",
              [](std::function<void(bool)> updateSuccess) {
                // Passed on unwrapped: the signature already matches, and UpdatePackage tests for
                // an empty callback itself.
                return Run(PackageUpdater::UpdatePackage(std::move(updateSuccess)));
              },
              [](PackageManifest local, std::function<void(std::optional<PackageManifest>)> reportManifest) {
                // This form neither saves the new manifest nor sets it on PackageLoader, which the
                // form above does through its own handler; the script only receives it.
                return Run(PackageUpdater::UpdatePackage(
                    std::move(local), [reportManifest](const std::optional<PackageManifest>& manifest) {
                      if (reportManifest) reportManifest(manifest);
                    }));
              })
      .Static("IsPackageName", &PackageUpdater::IsPackageName);
}

}  // namespace Korvel::Package
