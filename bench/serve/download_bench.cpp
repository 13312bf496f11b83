// Downloading a 64 MiB package set (64 packages of 1 MiB) from the in-process content server,
// 4 or 8 in flight at once, through the engine's web requests completed from the frame loop —
// against its natural limit in the same run: a plain libcurl multi loop over the same bytes
// from the same server, waiting in curl_multi_poll between reads. Both keep the bodies in
// memory and reuse connections.
//
//   Download/EngineVsPlain   headless frames stepped as fast as they go; the goal for the
//                            package update is a ratio (engine / plain) of at most 1.5
//   Download/RealTime60      the same with frames at 60 per second, as a game would run: a
//                            finished download is seen, and the next one started, at most
//                            once per frame per slot, so with few in flight the frame rate
//                            bounds it; with all 64 in flight (as the package update starts
//                            them) it is bound by the transfer again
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

#include "core/log.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "serve/content_server.h"
#include "support/plain_download.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPackageCount = 64;
constexpr std::size_t kPackageSize = 1024 * 1024;
constexpr std::size_t kTotalBytes = kPackageCount * kPackageSize;

struct Fixture {
  fs::path root;
  std::unique_ptr<Korvel::Serve::ContentServer> server;
  std::vector<std::string> urls;

  Fixture() {
    root = fs::temp_directory_path() / ("korvel-download-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "Packages");
    std::mt19937_64 random(5);
    std::vector<std::uint64_t> words(kPackageSize / 8);
    for (std::size_t i = 0; i < kPackageCount; ++i) {
      char name[41];
      std::snprintf(name, sizeof name, "%040zx", i + 1);
      for (auto& word : words) word = random();
      std::ofstream(root / "Packages" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(words.data()), static_cast<std::streamsize>(kPackageSize));
      urls.push_back(std::string("/Packages/") + name);
    }
    std::ofstream(root / "Packages.manifest") << "{}";
    // One log line per request would be measured too.
    Korvel::Log::Threhold = Korvel::LogLevel::Warn;
    Korvel::Serve::ContentServerOptions options;
    options.root = root;
    server = std::make_unique<Korvel::Serve::ContentServer>(options);
    for (auto& url : urls) url = server->BaseUrl() + url;
  }
  ~Fixture() {
    server.reset();
    fs::remove_all(root);
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

// Through the engine: at most `inFlight` requests at once, each new one started from the frame
// in which an earlier one was seen done. Returns the bytes received.
std::size_t EngineDownload(std::size_t inFlight, bool realTime) {
  const auto& urls = TheFixture().urls;
  Engine::RuntimeOptions options;
  options.realTime = realTime;
  Engine::Runtime runtime(options);
  std::vector<Engine::WebRequest::Pointer> running;
  std::size_t next = 0, received = 0, done = 0;
  while (done < urls.size()) {
    while (running.size() < inFlight && next < urls.size()) {
      running.push_back(Engine::WebRequest::Get(urls[next++]));
    }
    runtime.Step();
    for (auto it = running.begin(); it != running.end();) {
      if (!(*it)->IsDone()) {
        ++it;
        continue;
      }
      if (!(*it)->Succeeded()) throw std::runtime_error((*it)->Error());
      received += (*it)->Bytes().size();
      ++done;
      it = running.erase(it);
    }
  }
  return received;
}

// The limit, in memory: one multi handle, `inFlight` easy handles at a time, blocking in
// curl_multi_poll until there is something to read.
std::size_t PlainDownload(std::size_t inFlight) { return Korvel::Bench::PlainDownload(TheFixture().urls, inFlight); }

void Check(std::size_t received) {
  if (received != kTotalBytes) throw std::runtime_error("short download");
}

// Interleaves both so they see the same machine state; reports the best time of each.
void EngineVsPlain(benchmark::State& state, bool realTime) {
  const auto inFlight = static_cast<std::size_t>(state.range(0));
  TheFixture();
  double bestEngine = 1e30, bestPlain = 1e30;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    Check(PlainDownload(inFlight));
    const auto t1 = Clock::now();
    Check(EngineDownload(inFlight, realTime));
    const auto t2 = Clock::now();
    bestPlain = std::min(bestPlain, std::chrono::duration<double, std::milli>(t1 - t0).count());
    bestEngine = std::min(bestEngine, std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  state.counters["plain_ms"] = bestPlain;
  state.counters["engine_ms"] = bestEngine;
  state.counters["ratio"] = bestEngine / bestPlain;
  state.counters["engine_MiBps"] = kTotalBytes / (1024.0 * 1024.0) / (bestEngine / 1000.0);
}

void Headless(benchmark::State& state) { EngineVsPlain(state, false); }
void RealTime60(benchmark::State& state) { EngineVsPlain(state, true); }

BENCHMARK(Headless)->Name("Download/EngineVsPlain")->ArgName("in_flight")->Arg(4)->Arg(8)
    ->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(RealTime60)->Name("Download/RealTime60")->ArgName("in_flight")->Arg(4)->Arg(8)->Arg(64)
    ->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace
