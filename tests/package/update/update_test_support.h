// Shared pieces of the extraction and update tests: package sets written as the layout fixes
// them (package files are opaque bytes to extraction and update, named by 40 hex digits and
// listed with their MD5), a built-in and a data directory in a scratch folder, a world to run
// the routines in, the tips published, and the package settings put back after each test.
#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/coroutine_runner.h"
#include "engine/console.h"
#include "engine/platform.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "locale/localization.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/package_manifest.h"
#include "package/package_writer.h"
#include "package/update/package_extractor.h"
#include "package/update/package_notify.h"
#include "package/update/package_updater.h"
#include "support/scratch_directory.h"

namespace Korvel::Package::testing {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The package name made from `n`: 40 hex digits.
inline std::string PackageName(unsigned n) {
  char name[41];
  std::snprintf(name, sizeof name, "%08x%032x", n * 2654435761u, n);
  return name;
}

// A package set: package name -> file bytes.
struct PackageSet {
  std::map<std::string, std::string> packages;

  // Writes <root>/Packages/<name> for each package and <root>/Packages.manifest listing them.
  PackageManifest Write(const fs::path& root, const std::string& appVersion, const std::string& version,
                        const std::string& updateUrl) const {
    PackageManifest manifest;
    manifest.AppVersion = appVersion;
    manifest.Version = version;
    manifest.UpdateUrl = updateUrl;
    fs::create_directories(root / "Packages");
    for (const auto& [name, bytes] : packages) {
      WriteText(root / "Packages" / name, bytes);
      manifest.PackageHash[name] = Hash::FileMD5((root / "Packages" / name).string());
    }
    manifest.Save(root / "Packages.manifest");
    return manifest;
  }
};

// What keeps `root`/Packages from holding exactly the manifest's packages: a listed package
// missing or with another MD5, or a file the manifest does not list.
inline std::vector<std::string> Mismatches(const fs::path& root, const PackageManifest& manifest) {
  std::vector<std::string> wrong;
  for (const auto& [name, md5] : manifest.PackageHash) {
    const fs::path file = root / "Packages" / name;
    if (!fs::exists(file)) wrong.push_back(name + " missing");
    else if (Hash::FileMD5(file.string()) != md5) wrong.push_back(name + " differs");
  }
  if (fs::exists(root / "Packages")) {
    for (const auto& entry : fs::directory_iterator(root / "Packages")) {
      const std::string name = entry.path().filename().string();
      if (!manifest.PackageHash.ContainsKey(name)) wrong.push_back(name + " not listed");
    }
  }
  return wrong;
}

// The launch's tip texts, as the demo's English table has them.
inline constexpr const char* kLocaleTable = R"({
  "ExtractPackage": "Unpacking game content",
  "CopyFileFail": "Could not unpack {0}: {1}",
  "CheckPackageUpdate": "Checking for updates",
  "GetPackageManifestFail": "Could not reach the update server",
  "UpdatePackage": "Downloading content version {0}",
  "DownloadFileFail": "Download of {0} failed: {1}"
})";

// One published tip.
struct Tip {
  std::string text;
  bool isError;
  bool operator==(const Tip&) const = default;
};

class UpdateTest : public ::testing::Test {
 protected:
  UpdateTest() {
    Engine::Console::ClearEntries();
    Engine::Platform::SetBuiltinDirectory(builtin);
    Engine::Platform::SetBuiltinUrl("");
    Engine::Platform::SetDataDirectory(data);
    PackageLoader::SetPackageRoot(data / "Packages");
    PackageLoader::SetPackageManifest(std::nullopt);
    PackageNotify::SetProgress(0);
    tipsSubscription = PackageNotify::OnTipsChanged.Add([this](const std::string& text, bool isError) {
      tips.push_back({text, isError});
    });
    progressSubscription = PackageNotify::OnProgressChanged.Add([this](float value) { progress.push_back(value); });
    PackageConfig::ApplyBuildVersion();
    LoadLocaleTable();
  }
  ~UpdateTest() override {
    Locale::Localization::Clear();
    PackageNotify::OnTipsChanged.Remove(tipsSubscription);
    PackageNotify::OnProgressChanged.Remove(progressSubscription);
    PackageLoader::SetPackageManifest(std::nullopt);
    PackageLoader::Reset();
    PackageConfig::ApplyBuildVersion();
    PackageConfig::Version = saved.version;
    PackageConfig::ContentUrl = saved.contentUrl;
    PackageConfig::DownloadRetriesMax = saved.retries;
    PackageConfig::DownloadTimeoutSeconds = saved.timeout;
    PackageConfig::DownloadsInFlightMax = saved.inFlight;
    PackageConfig::DownloadBytesMax = saved.bytesMax;
    Engine::Platform::SetBuiltinUrl("");
  }

  // Loads kLocaleTable as "en" from a package of its own, then points the reader back at the
  // data directory.
  void LoadLocaleTable() {
    PackageWriter writer;
    writer.Add("Locales/en.json", kLocaleTable);
    writer.Write(scratch / "locale", "1.0.15", "1.0.15", "");
    PackageLoader::SetPackageRoot(scratch / "locale" / "Packages");
    Locale::Localization::SetLocaleCode("en");
    PackageLoader::SetPackageRoot(data / "Packages");
  }

  // Starts `routine` on CoroutineRunner and steps frames until it has ended (failing the test
  // after 60 s); returns how it ended.
  Engine::RoutineStatus RunToEnd(Engine::Routine routine) {
    const auto handle = CoroutineRunner::Run(std::move(routine));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (handle.IsRunning() && std::chrono::steady_clock::now() < end) {
      runtime.Step();
      Engine::WebRequest::WaitForTransfers(0.05);
    }
    EXPECT_FALSE(handle.IsRunning()) << "the routine did not end in time";
    return handle.Status();
  }

  // The text of every console entry, oldest first.
  static std::vector<std::string> ConsoleTexts() {
    std::vector<std::string> texts;
    for (const auto& entry : Engine::Console::Entries()) texts.push_back(entry.text);
    return texts;
  }
  std::vector<Tip> ErrorTips() const {
    std::vector<Tip> errors;
    for (const Tip& tip : tips) {
      if (tip.isError) errors.push_back(tip);
    }
    return errors;
  }

  struct Saved {
    std::string version = PackageConfig::Version;
    std::string contentUrl = PackageConfig::ContentUrl;
    int retries = PackageConfig::DownloadRetriesMax;
    float timeout = PackageConfig::DownloadTimeoutSeconds;
    int inFlight = PackageConfig::DownloadsInFlightMax;
    std::uint64_t bytesMax = PackageConfig::DownloadBytesMax;
  } saved;
  Korvel::Testing::ScratchDirectory scratch{"korvel-update"};
  fs::path builtin = scratch / "builtin";
  fs::path data = scratch / "data";
  std::vector<Tip> tips;
  std::vector<float> progress;
  Event<const std::string&, bool>::SubscriptionId tipsSubscription = 0;
  Event<float>::SubscriptionId progressSubscription = 0;
  Engine::Runtime runtime;
};

}  // namespace Korvel::Package::testing
