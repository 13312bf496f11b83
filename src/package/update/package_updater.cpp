#include "package/update/package_updater.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <system_error>

#include "base/url.h"
#include "core/coroutine_runner.h"
#include "core/log.h"
#include "engine/web_request.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_error.h"
#include "package/package_loader.h"
#include "package/update/launch_tips.h"
#include "package/update/package_extractor.h"
#include "package/update/package_notify.h"
#include "package/util.h"

namespace Korvel::Package {
namespace {

namespace fs = std::filesystem;
using Engine::WebRequest;

// A manifest lists at most a few dozen packages; a larger body is not a manifest.
constexpr std::uint64_t kManifestBytesMax = 1024 * 1024;
// Shares of the update's 100 progress: the start of the downloads, then the downloads.
constexpr float kStartShare = 10;
constexpr float kDownloadShare = 90;

// What a download ended with: the request of the accepted attempt, when there was one.
struct Outcome {
  WebRequest::Pointer request;
};

// Looks at a successful request and sets the reason it is still refused (empty: accepted); may
// take frames.
using Verifier = std::function<Engine::Routine(const WebRequest&, std::shared_ptr<std::string>)>;

Engine::WebRequestOptions RequestOptions(std::uint64_t maxBytes, fs::path file = {}) {
  Engine::WebRequestOptions options;
  options.timeoutSeconds = PackageConfig::DownloadTimeoutSeconds;
  options.maxBodyBytes = maxBytes;
  options.downloadFile = std::move(file);
  return options;
}

// Package downloads moving now; the rest wait for a free place.
int activeDownloads = 0;

int DownloadsAllowed() { return std::max(1, PackageConfig::DownloadsInFlightMax); }

struct DownloadPlace {
  DownloadPlace() { ++activeDownloads; }
  ~DownloadPlace() { --activeDownloads; }
  DownloadPlace(const DownloadPlace&) = delete;
  DownloadPlace& operator=(const DownloadPlace&) = delete;
};

// One resource with its attempts: a failed or refused attempt publishes a tip and waits until
// the end of the frame before the next. With `placed`, each transfer waits for a free place
// among the downloads in flight and gives it up once its bytes are in; the check that follows
// (an MD5 on a worker thread) no longer holds it, so the next transfer overlaps it.
Engine::Routine Download(std::string url, int retries, Engine::WebRequestOptions options, Verifier verify,
                         std::shared_ptr<Outcome> outcome, bool placed = false) {
  for (int attempt = 1; attempt <= retries; ++attempt) {
    while (placed && activeDownloads >= DownloadsAllowed()) {
      co_await Engine::WaitUntil{[] { return activeDownloads < DownloadsAllowed(); }};
    }
    WebRequest::Pointer request;
    {
      std::optional<DownloadPlace> place;
      if (placed) place.emplace();
      request = WebRequest::Get(url, options);
      co_await request;
    }
    auto refusal = std::make_shared<std::string>(request->Succeeded() ? "" : request->Error());
    if (refusal->empty() && verify) co_await verify(*request, refusal);
    if (refusal->empty()) {
      Log::Infof("Download: {0} success", url);
      outcome->request = request;
      co_return;
    }
    detail::PublishTip("DownloadFileFail", true, url, *refusal);
    co_await Engine::EndOfFrame{};
  }
  Log::Errorf("Download: {0} failed", url);
}

// Checks the file a package download wrote against the MD5 the manifest lists — on a worker
// thread, as hashing a large package would stall frames. A verified file stays beside its
// package until every download succeeded (MovePackagesIntoPlace); a refused one goes.
Engine::Routine VerifyPackage(fs::path part, std::string md5, std::shared_ptr<std::string> refusal) {
  auto hashing = std::make_shared<std::future<std::string>>(
      std::async(std::launch::async, [part] { return Hash::FileMD5(part.string()); }));
  const auto ready = [hashing] { return hashing->wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  if (!ready()) {
    Engine::WaitUntil hashed{ready};
    co_await std::move(hashed);
  }
  std::error_code error;
  try {
    const std::string received = hashing->get();
    if (received != md5) *refusal = Format("MD5 {0} differs from the manifest's {1}", received, md5);
  } catch (const std::exception& failure) {
    *refusal = failure.what();
  }
  if (!refusal->empty()) fs::remove(part, error);
}

// The downloaded file of a package, beside where it goes.
fs::path PartOf(const std::string& name) {
  fs::path part = PackageExtractor::DataPackageDirectory() / name;
  part += ".part";
  return part;
}

// Renames every verified download over its package; the reason when one cannot be moved.
std::string MovePackagesIntoPlace(const std::vector<std::pair<std::string, std::string>>& changed) {
  for (const auto& [name, md5] : changed) {
    std::error_code error;
    fs::rename(PartOf(name), PackageExtractor::DataPackageDirectory() / name, error);
    if (error) return "cannot move " + name + " into place: " + error.message();
  }
  return {};
}

std::shared_ptr<PackageUpdater::Counters> lastCounters = std::make_shared<PackageUpdater::Counters>();

// One changed package: downloaded into place, then counted.
Engine::Routine DownloadPackage(std::string url, std::string name, std::string md5,
                                std::shared_ptr<PackageUpdater::Counters> counters) {
  bool succeeded = false;
  const fs::path part = PartOf(name);
  try {
    auto outcome = std::make_shared<Outcome>();
    Verifier verify = [part, md5](const WebRequest&, std::shared_ptr<std::string> refusal) {
      return VerifyPackage(part, md5, std::move(refusal));
    };
    co_await Download(std::move(url), PackageConfig::DownloadRetriesMax,
                      RequestOptions(PackageConfig::DownloadBytesMax, part), verify, outcome, true);
    succeeded = outcome->request != nullptr;
  } catch (const std::exception& failure) {
    Log::Error("Download of package", name, "failed:", failure.what());
  }
  if (!succeeded) {
    ++counters->failedCount;
    co_return;
  }
  ++counters->successCount;
  PackageNotify::SetProgress(counters->originProgress + static_cast<float>(counters->successCount) /
                                                            static_cast<float>(counters->updateCount) * kDownloadShare);
}

// The manifest the update server published, when it is one the updater may act on.
PackageManifest ReadRemoteManifest(std::string_view body) {
  PackageManifest manifest = PackageManifest::Parse(body);
  for (const auto& [name, md5] : manifest.PackageHash) {
    if (!PackageUpdater::IsPackageName(name)) {
      throw PackageError("it names a package \"" + name + "\" that is not 40 lower-case hex digits");
    }
  }
  return manifest;
}

// Whether `remote` is an update of `local`; throws std::invalid_argument for a text that is not
// a version.
bool NeedsUpdate(const PackageManifest& local, const PackageManifest& remote) {
  return Util::VersionCompare(local.AppVersion, remote.AppVersion) == 0 &&
         Util::VersionCompare(local.Version, remote.Version) < 0;
}

// The update server a manifest names, or the configured stand-in.
std::string UpdateBase(const std::string& manifestUpdateUrl) {
  return PackageConfig::ContentUrl.empty() ? manifestUpdateUrl : PackageConfig::ContentUrl;
}

}  // namespace

bool PackageUpdater::IsPackageName(std::string_view name) {
  return name.size() == 40 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

const PackageUpdater::Counters& PackageUpdater::LastCounters() { return *lastCounters; }

Engine::Routine PackageUpdater::DownloadFile(std::string url, int retries, ReportHandler reportHandler) {
  auto outcome = std::make_shared<Outcome>();
  co_await Download(std::move(url), retries, RequestOptions(PackageConfig::DownloadBytesMax), {}, outcome);
  if (!reportHandler) co_return;
  if (outcome->request) reportHandler(outcome->request->Bytes());
  else reportHandler(std::nullopt);
}

Engine::Routine PackageUpdater::UpdatePackage(PackageManifest localPackageManifest, ManifestHandler reportManifest) {
  PackageExtractor::RemoveTemporaryFiles();
  detail::PublishTip("CheckPackageUpdate", false);
  const std::string manifestUrl = JoinUrl(UpdateBase(localPackageManifest.UpdateUrl), PackageConfig::PackageManifest);
  auto fetched = std::make_shared<Outcome>();
  co_await Download(manifestUrl, PackageConfig::DownloadRetriesMax, RequestOptions(kManifestBytesMax), {}, fetched);

  std::optional<PackageManifest> remote;
  bool needed = false;
  if (fetched->request) {
    try {
      remote = ReadRemoteManifest(fetched->request->Text());
      needed = NeedsUpdate(localPackageManifest, *remote);
    } catch (const std::exception& failure) {
      Log::Error("Update manifest", manifestUrl, "refused:", failure.what());
      remote.reset();
    }
  }
  if (!remote) {
    detail::PublishTip("GetPackageManifestFail", true);
    if (reportManifest) reportManifest(std::nullopt);
    co_return;
  }
  if (!needed) {
    PackageNotify::Advance(100);
    co_return;
  }

  detail::PublishTip("UpdatePackage", false, remote->Version);
  PackageNotify::Advance(kStartShare);
  std::vector<std::pair<std::string, std::string>> changed;
  for (const auto& [name, md5] : remote->PackageHash) {
    if (!localPackageManifest.Matches(name, md5)) changed.emplace_back(name, md5);
  }
  auto counters = std::make_shared<Counters>();
  counters->originProgress = PackageNotify::Progress();
  counters->updateCount = static_cast<int>(changed.size());
  lastCounters = counters;
  std::error_code error;
  fs::create_directories(PackageExtractor::DataPackageDirectory(), error);
  const std::string packageBase = JoinUrl(UpdateBase(remote->UpdateUrl), PackageConfig::PackagePath);
  for (const auto& [name, md5] : changed) {
    if (!CoroutineRunner::Run(DownloadPackage(JoinUrl(packageBase, name), name, md5, counters))) {
      ++counters->failedCount;
    }
  }
  if (counters->updateCount == 0) {
    PackageNotify::SetProgress(counters->originProgress + kDownloadShare);
  } else {
    Engine::WaitUntil allDone{[counters] { return counters->successCount + counters->failedCount >= counters->updateCount; }};
    co_await std::move(allDone);
  }
  if (counters->failedCount != 0) {
    Log::Errorf("Update package failed: success={0}, failed={1}", counters->successCount, counters->failedCount);
    // The old set stays whole: what did arrive is not moved over it.
    PackageExtractor::RemoveTemporaryFiles();
    if (reportManifest) reportManifest(std::nullopt);
    co_return;
  }
  // Only now that the new set is complete do its packages move into place and the ones it
  // drops go.
  if (const std::string failure = MovePackagesIntoPlace(changed); !failure.empty()) {
    Log::Error("Update package failed:", failure);
    if (reportManifest) reportManifest(std::nullopt);
    co_return;
  }
  for (const auto& [name, md5] : localPackageManifest.PackageHash) {
    if (remote->PackageHash.ContainsKey(name)) continue;
    fs::remove(PackageExtractor::DataPackageDirectory() / name, error);
    if (error) Log::Warn("Update package: cannot delete", name + ":", error.message());
  }
  if (reportManifest) reportManifest(remote);
}

Engine::Routine PackageUpdater::UpdatePackage(std::function<void(bool)> updateSuccess) {
  const auto& current = PackageLoader::PackageManifest();
  if (!current) {
    Log::Error("UpdatePackage: there is no package manifest; the extraction sets it");
    if (updateSuccess) updateSuccess(false);
    co_return;
  }
  PackageNotify::ChangeVersion(current->Version);
  auto kept = std::make_shared<std::optional<PackageManifest>>(current);
  const auto adopt = [kept](const std::optional<PackageManifest>& received) {
    if (!received) {
      kept->reset();
      return;
    }
    try {
      received->Save(PackageExtractor::DataManifestFile());
    } catch (const PackageError& failure) {
      Log::Error("Update package failed:", failure.what());
      kept->reset();
      return;
    }
    *kept = received;
    PackageLoader::SetPackageManifest(received);
  };
  co_await UpdatePackage(*current, adopt);
  if (!*kept) {
    if (updateSuccess) updateSuccess(false);
    co_return;
  }
  PackageConfig::Version = (*kept)->Version;
  PackageNotify::ChangeVersion(PackageConfig::Version);
  if (updateSuccess) updateSuccess(true);
}

}  // namespace Korvel::Package
