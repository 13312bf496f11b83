// The package stages of the launch on a 64 MiB package set (64 packages of 1 MiB), each against
// its natural limit in the same run:
//
//   Update/VsPlainDownload   PackageUpdater::UpdatePackage from the in-process content server,
//                            8 (or 4, or 16) downloads in flight, in headless frames: each package
//                            streamed to a temporary file, its MD5 checked on a worker thread,
//                            renamed into place, then the manifest written. The limit: a plain
//                            libcurl multi loop over the same URLs, as many in flight, writing each
//                            body to its file, blocking in curl_multi_poll. `ratio` is update /
//                            plain (goal: at most 1.5); `ratio_verified` compares with the plain
//                            download plus one MD5 pass over the files.
//   Extract/VsPlainCopy      PackageExtractor::ExtractPackage of the set (manifest first, the lock,
//                            each file through a temporary and a rename, a frame per file) against
//                            std::filesystem::copy_file of the same files (goal: at most 1.5).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/coroutine_runner.h"
#include "core/log.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/package_manifest.h"
#include "package/update/package_extractor.h"
#include "package/update/package_updater.h"
#include "serve/content_server.h"
#include "support/plain_download.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace Korvel::Package;

constexpr std::size_t kPackageCount = 64;
constexpr std::size_t kPackageSize = 1024 * 1024;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Fixture {
  fs::path scratch;
  fs::path remote, builtin, data, plain;
  std::unique_ptr<Korvel::Serve::ContentServer> server;
  PackageManifest local;  // what the data directory has before each update: every MD5 differs
  std::vector<std::string> names, urls;

  Fixture() {
    scratch = fs::temp_directory_path() / ("korvel-update-bench-" + std::to_string(::getpid()));
    remote = scratch / "remote";
    builtin = scratch / "builtin";
    data = scratch / "data";
    plain = scratch / "plain";
    fs::create_directories(remote / "Packages");
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> words(kPackageSize / 8);
    PackageManifest published;
    published.AppVersion = PackageConfig::AppVersion;
    published.Version = "1.0.16";
    for (std::size_t i = 0; i < kPackageCount; ++i) {
      char name[41];
      std::snprintf(name, sizeof name, "%040zx", i + 1);
      for (auto& word : words) word = random();
      std::ofstream(remote / "Packages" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(kPackageSize));
      names.push_back(name);
      published.PackageHash[name] = Korvel::Hash::FileMD5((remote / "Packages" / name).string());
      local.PackageHash[name] = std::string(32, '0');
    }
    local.AppVersion = published.AppVersion;
    local.Version = "1.0.15";
    // One log line per request would be measured too.
    Korvel::Log::Threhold = Korvel::LogLevel::Warn;
    Korvel::Serve::ContentServerOptions options;
    options.root = remote;
    server = std::make_unique<Korvel::Serve::ContentServer>(options);
    local.UpdateUrl = published.UpdateUrl = server->BaseUrl() + "/";
    published.Save(remote / "Packages.manifest");
    for (const auto& name : names) urls.push_back(published.UpdateUrl + "Packages/" + name);
    // The built-in set for the extraction: the same files.
    fs::create_directories(builtin);
    fs::copy(remote / "Packages", builtin / "Packages");
    published.Save(builtin / "Packages.manifest");
    Engine::Platform::SetBuiltinDirectory(builtin);
    Engine::Platform::SetDataDirectory(data);
    PackageLoader::SetPackageRoot(data / "Packages");
  }
  ~Fixture() {
    server.reset();
    fs::remove_all(scratch);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// Runs `routine` on CoroutineRunner in headless frames, as `korvel update` does (the next
// frame comes when a transfer has finished).
void RunToEnd(Engine::Runtime& runtime, Engine::Routine routine) {
  const auto handle = Korvel::CoroutineRunner::Run(std::move(routine));
  while (handle.IsRunning()) {
    runtime.Step();
    Engine::WebRequest::WaitForTransfers(0.05);
  }
}

double UpdateOnce(int inFlight) {
  auto& fixture = TheFixture();
  fs::remove_all(fixture.data);
  Engine::Runtime runtime;
  PackageConfig::DownloadsInFlightMax = inFlight;
  PackageLoader::SetPackageManifest(fixture.local);
  auto succeeded = std::make_shared<bool>(false);
  const auto start = Clock::now();
  RunToEnd(runtime, PackageUpdater::UpdatePackage([succeeded](bool ok) { *succeeded = ok; }));
  const auto end = Clock::now();
  if (!*succeeded) throw std::runtime_error("the update failed");
  return Milliseconds(start, end);
}

// The limit: the same downloads, as many in flight, each body written to its file.
double PlainDownloadOnce(int inFlight) {
  auto& fixture = TheFixture();
  fs::remove_all(fixture.plain);
  fs::create_directories(fixture.plain);
  std::vector<fs::path> files;
  for (const auto& name : fixture.names) files.push_back(fixture.plain / name);
  const auto start = Clock::now();
  if (Korvel::Bench::PlainDownload(fixture.urls, static_cast<std::size_t>(inFlight), files) !=
      kPackageCount * kPackageSize) {
    throw std::runtime_error("short download");
  }
  return Milliseconds(start, Clock::now());
}

double Md5PassOnce() {
  const auto start = Clock::now();
  for (const auto& name : TheFixture().names) Korvel::Hash::FileMD5((TheFixture().plain / name).string());
  return Milliseconds(start, Clock::now());
}

// Interleaves both so they see the same machine state; reports the best time of each.
void UpdateVsPlainDownload(benchmark::State& state) {
  const int inFlight = static_cast<int>(state.range(0));
  TheFixture();
  double bestUpdate = 1e30, bestPlain = 1e30, bestVerified = 1e30;
  for (auto _ : state) {
    const double plain = PlainDownloadOnce(inFlight);
    const double md5 = Md5PassOnce();
    const double update = UpdateOnce(inFlight);
    bestPlain = std::min(bestPlain, plain);
    bestVerified = std::min(bestVerified, plain + md5);
    bestUpdate = std::min(bestUpdate, update);
  }
  state.counters["plain_ms"] = bestPlain;
  state.counters["plain_md5_ms"] = bestVerified;
  state.counters["update_ms"] = bestUpdate;
  state.counters["ratio"] = bestUpdate / bestPlain;
  state.counters["ratio_verified"] = bestUpdate / bestVerified;
  state.counters["update_MiBps"] = kPackageCount / (bestUpdate / 1000.0);
}

double ExtractOnce() {
  auto& fixture = TheFixture();
  fs::remove_all(fixture.data);
  Engine::Runtime runtime;
  PackageLoader::SetPackageManifest(std::nullopt);
  const auto start = Clock::now();
  RunToEnd(runtime, PackageExtractor::ExtractPackage());
  const auto end = Clock::now();
  if (fs::exists(fixture.data / "Packages.lock")) throw std::runtime_error("the extraction failed");
  return Milliseconds(start, end);
}

double PlainCopyOnce() {
  auto& fixture = TheFixture();
  fs::remove_all(fixture.plain);
  const auto start = Clock::now();
  fs::create_directories(fixture.plain);
  fs::copy_file(fixture.builtin / "Packages.manifest", fixture.plain / "Packages.manifest");
  for (const auto& name : fixture.names) fs::copy_file(fixture.builtin / "Packages" / name, fixture.plain / name);
  return Milliseconds(start, Clock::now());
}

void ExtractVsPlainCopy(benchmark::State& state) {
  TheFixture();
  double bestExtract = 1e30, bestPlain = 1e30;
  for (auto _ : state) {
    bestPlain = std::min(bestPlain, PlainCopyOnce());
    bestExtract = std::min(bestExtract, ExtractOnce());
  }
  state.counters["plain_ms"] = bestPlain;
  state.counters["extract_ms"] = bestExtract;
  state.counters["ratio"] = bestExtract / bestPlain;
}

BENCHMARK(UpdateVsPlainDownload)->Name("Update/VsPlainDownload")->ArgName("in_flight")->Arg(4)->Arg(8)->Arg(16)
    ->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(ExtractVsPlainCopy)->Name("Extract/VsPlainCopy")->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
