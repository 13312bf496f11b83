/*
 * Fills the data directory from the built-in content one file at a time, using a lock file to tell
 * whether an earlier run reached its end. ExtractPackage decides whether to copy at all, then
 * awaits ExtractFile for the manifest and for each package it lists. ExtractFile picks the source
 * and CopyFile moves the bytes. Copies report through a shared CopyResult instead of throwing, so
 * one failed package does not stop the others, and ExtractPackage counts the failures to decide
 * whether the lock may go.
 */
#include "package/update/package_extractor.h"

#include <system_error>

#include "base/url.h"
#include "core/log.h"
#include "engine/file_writer.h"
#include "engine/platform.h"
#include "engine/web_request.h"
#include "package/package_config.h"
#include "package/package_error.h"
#include "package/package_loader.h"
#include "package/package_manifest.h"
#include "package/update/launch_tips.h"
#include "package/update/package_notify.h"
#include "package/util.h"

namespace Korvel::Package {
namespace {

namespace fs = std::filesystem;

void Fail(const std::shared_ptr<PackageExtractor::CopyResult>& result, const std::string& srcFile,
          const std::string& error) {
  // Published even when no `result` was passed, so a caller that ignores the outcome still has the
  // failure reported.
  detail::PublishTip("CopyFileFail", true, srcFile, error);
  if (result) {
    result->copied = false;
    result->error = error;
  }
}

void Succeed(const std::shared_ptr<PackageExtractor::CopyResult>& result) {
  if (result) {
    result->copied = true;
    result->error.clear();
  }
}

// Copies `source` over `destination` through a temporary beside it; the reason on failure.
std::string CopyThroughTemporary(const fs::path& source, const fs::path& destination) {
  // The suffix goes after the whole name, so `Packages/ab` passes through `Packages/ab.tmp`. The
  // same folder means the rename need not cross file systems, and RemoveTemporaryFiles looks for
  // this suffix. An empty return means success, which CopyFile tests.
  fs::path temporary = destination;
  temporary += ".tmp";
  std::error_code error;
  fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(temporary, destination, error);
  if (!error) return {};
  // A second error_code keeps the cleanup from overwriting the reason returned below.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return error.message();
}

// The data manifest, when it is there, readable and of this application version.
std::optional<PackageManifest> CurrentDataManifest() {
  const fs::path file = PackageExtractor::DataManifestFile();
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  try {
    PackageManifest manifest = PackageManifest::Load(file);
    // A different version falls through to the nullopt below, as does a manifest that throws while
    // loading; ExtractPackage then treats the data as stale.
    if (Util::VersionCompare(manifest.AppVersion, PackageConfig::AppVersion) == 0) return manifest;
  } catch (const std::exception& failure) {
    Log::Warn("ExtractPackage: the data manifest cannot be used, extracting again:", failure.what());
  }
  return std::nullopt;
}

}  // namespace

fs::path PackageExtractor::DataPackageDirectory() {
  return Engine::Platform::DataDirectory() / PackageConfig::PackagePath;
}
fs::path PackageExtractor::LockFile() { return Engine::Platform::DataDirectory() / PackageConfig::PackageLock; }
fs::path PackageExtractor::DataManifestFile() {
  return Engine::Platform::DataDirectory() / PackageConfig::PackageManifest;
}

void PackageExtractor::RemoveTemporaryFiles() {
  std::error_code error;
  // A missing folder sets `error` at construction, so the body does not run. Subfolders are not
  // entered.
  for (fs::directory_iterator it(DataPackageDirectory(), error), end; !error && it != end; it.increment(error)) {
    const fs::path extension = it->path().extension();
    if (extension == ".tmp" || extension == ".part" || extension == ".download") {
      // Kept apart from `error`, which is the loop condition: a file that cannot be removed is
      // passed over and the scan goes on.
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

Engine::Routine PackageExtractor::ExtractPackage() {
  const fs::path lock = LockFile();
  std::error_code error;
  // With a lock present the manifest is not even looked at: it may be current while packages are
  // still missing, since it is copied first.
  if (!fs::exists(lock, error)) {
    if (auto manifest = CurrentDataManifest()) {
      PackageLoader::SetPackageManifest(std::move(manifest));
      RemoveTemporaryFiles();
      PackageNotify::Advance(100);
      co_return;
    }
    try {
      // Must come before the folder is emptied, or a stop in between could leave a current
      // manifest with no packages and no lock. The file is empty because only its existence is
      // tested.
      Engine::WriteFileAtomically(lock, std::string_view());
    } catch (const std::system_error& failure) {
      throw PackageError(std::string("ExtractPackage: cannot write the lock: ") + failure.what());
    }
  }
  // A folder that does not exist is no error here; CopyFile makes it again for the first package.
  fs::remove_all(DataPackageDirectory(), error);
  if (error) throw PackageError("ExtractPackage: cannot empty " + DataPackageDirectory().string() + ": " + error.message());

  detail::PublishTip("ExtractPackage", false);
  PackageNotify::Advance(20);
  // A built-in manifest that cannot be copied leaves the one an earlier run copied, if any, to
  // extract by; without one there is nothing to go on.
  auto manifestCopy = std::make_shared<CopyResult>();
  co_await ExtractFile(PackageConfig::PackageManifest, manifestCopy);
  if (!manifestCopy->copied) {
    if (!fs::exists(DataManifestFile(), error)) {
      throw PackageError("ExtractPackage: cannot copy the built-in manifest: " + manifestCopy->error);
    }
    Log::Warn("ExtractPackage: cannot copy the built-in manifest, extracting by the one in the data directory:",
              manifestCopy->error);
  }

  // If loading throws, the routine ends with the lock still in place.
  PackageManifest manifest = PackageManifest::Load(DataManifestFile());
  PackageLoader::SetPackageManifest(manifest);
  // Progress is set from this fixed start, not added up. With start 20 and 4 packages, it goes to
  // 40, 60, 80 and 100.
  const float start = PackageNotify::Progress();
  const std::size_t count = manifest.PackageHash.Count();
  std::size_t copied = 0, failed = 0;
  for (const auto& [name, md5] : manifest.PackageHash) {
    auto result = std::make_shared<CopyResult>();
    co_await ExtractFile(std::string(PackageConfig::PackagePath) + "/" + name, result);
    // Counts attempts, failed ones included, so the progress still reaches its full share when a
    // copy fails.
    ++copied;
    if (!result->copied) ++failed;
    PackageNotify::SetProgress(start + static_cast<float>(copied) / static_cast<float>(count) * 80.0f);
  }
  // The loop did not run for an empty manifest, so its share is given in one step.
  if (count == 0) PackageNotify::SetProgress(start + 80.0f);
  if (failed > 0) {
    // The lock stays: the next launch extracts everything again.
    Log::Errorf("ExtractPackage: {0} of {1} packages were not copied; the next launch extracts again",
                failed, count);
    co_return;
  }
  // Reached only with no failed copy. If the removal itself fails, the lock stays and the next
  // launch extracts again.
  fs::remove(lock, error);
}

Engine::Routine PackageExtractor::ExtractFile(std::string filePath, std::shared_ptr<CopyResult> result) {
  const std::string& url = Engine::Platform::BuiltinUrl();
  // A non-empty URL takes precedence over the directory. The same relative path is used on both
  // sides, so `Packages/ab` lands at `Packages/ab` under the data directory.
  std::string source = url.empty() ? (Engine::Platform::BuiltinDirectory() / filePath).string() : JoinUrl(url, filePath);
  co_await CopyFile(std::move(source), Engine::Platform::DataDirectory() / filePath, std::move(result));
}

Engine::Routine PackageExtractor::CopyFile(std::string srcFile, fs::path dstFile, std::shared_ptr<CopyResult> result) {
  std::error_code error;
  // A folder that already exists is not an error, and a bare file name has no folder to make.
  if (dstFile.has_parent_path()) fs::create_directories(dstFile.parent_path(), error);
  if (error) {
    Fail(result, srcFile, error.message());
    co_return;
  }
  if (IsWebUrl(srcFile)) {
    Engine::WebRequestOptions options;
    options.timeoutSeconds = PackageConfig::DownloadTimeoutSeconds;
    options.maxBodyBytes = PackageConfig::DownloadBytesMax;
    // Written beside the destination and renamed over it only when the whole body arrived.
    options.downloadFile = dstFile;
    const auto request = Engine::WebRequest::Get(srcFile, options);
    co_await request;
    if (request->Succeeded()) Succeed(result);
    else Fail(result, srcFile, request->Error());
    co_return;
  }
  if (const std::string failure = CopyThroughTemporary(srcFile, dstFile); failure.empty()) Succeed(result);
  else Fail(result, srcFile, failure);
  // Gives each direct copy, failed or not, its own frame end, so a run of blocking copies does not
  // hold up one single frame.
  co_await Engine::EndOfFrame{};
}

}  // namespace Korvel::Package
