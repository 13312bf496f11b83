// Shared pieces of the analytics tests: a world with its data directory in a scratch folder, a
// tracker on a scene object, the content server's analytics endpoint, and readers of the
// queue file and of what the server stored.
#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/analytics_mgr.h"
#include "analytics/analytics_tracker.h"
#include "core/launch/install.h"
#include "engine/console.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/web_request.h"
#include "serve/content_server.h"
#include "support/scratch_directory.h"

namespace Korvel::Testing {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The JSON objects of a file of JSON lines.
inline std::vector<Json> JsonLines(const fs::path& file) {
  std::vector<Json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(Json::parse(line));
  }
  return lines;
}

// The ids of every event the server stored, in the order stored.
inline std::vector<std::int64_t> StoredIds(const fs::path& analyticsFile) {
  std::vector<std::int64_t> ids;
  for (const Json& batch : JsonLines(analyticsFile)) {
    for (const Json& event : batch["events"]) ids.push_back(event["id"].get<std::int64_t>());
  }
  return ids;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  AnalyticsTest() {
    InstallSystem();
    Engine::Console::ClearEntries();
    Engine::Platform::SetDataDirectory(data);
    fs::create_directories(root);
  }
  ~AnalyticsTest() override {
    AnalyticsMgr::Instance = {};
    if (server) server->Stop();
  }

  // A started tracker with the server's address (or none).
  Engine::Ref<AnalyticsTracker> MakeTracker(const std::string& serverUrl) {
    auto tracker = Engine::SceneObject::Create("Analytics")->AddComponent<AnalyticsTracker>();
    tracker->ServerUrl = serverUrl;
    tracker->Init();
    return tracker;
  }
  std::string StartServer() {
    Serve::ContentServerOptions options;
    options.root = root;
    options.analyticsFile = stored;
    server = std::make_unique<Serve::ContentServer>(options);
    return server->BaseUrl();
  }
  // Steps frames until `done` holds (failing the test after 20 s).
  template <typename F>
  void StepUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      runtime.Step();
      Engine::WebRequest::SleepWhileTransferring(0.0005);
    }
    EXPECT_TRUE(done()) << "not done in time";
  }
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) runtime.Step();
  }
  // The records waiting in the tracker's queue file.
  std::vector<Json> Queued(const AnalyticsTracker& tracker) const {
    std::vector<Json> records;
    for (Json& line : JsonLines(tracker.QueueFile())) {
      if (line.contains("id")) records.push_back(std::move(line));
    }
    return records;
  }

  ScratchDirectory scratch{"korvel-analytics"};
  fs::path data = scratch / "data";
  fs::path root = scratch / "root";
  fs::path stored = scratch / "stored.jsonl";
  std::unique_ptr<Serve::ContentServer> server;
  Engine::Runtime runtime;
};

}  // namespace Korvel::Testing
