// A tracking process killed at random points keeps every event it tracked: several `korvel
// script` processes track events against a dead server and are killed with SIGKILL while they
// do; then a tracker on the same data directory reaches a live server, which receives every
// event each process had reported tracked, each exactly once.
//
// KORVEL_KILL_ROUNDS sets how many processes are killed (default 4).
#include <signal.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "analytics/local_time.h"
#include "analytics_test_support.h"
#include "support/process.h"

namespace Korvel::Testing {
namespace {

using namespace std::chrono_literals;
using Korvel::Testing::KorvelBinary;
using Korvel::Testing::Process;

constexpr const char* kScript = R"(
local round = tonumber(arg[1])
local tracker = Engine.SceneObject("Analytics"):AddComponent(Korvel.AnalyticsTracker)
tracker.ServerUrl = "http://127.0.0.1:1"
tracker:Init()
AnalyticsMgr.Instance = tracker
for n = 1, 100000 do
  AnalyticsMgr.TrackEvent("step", '{"round": ' .. round .. ', "n": ' .. n .. '}')
  Engine.Debug.Log("tracked " .. n)
end
)";

int Rounds() {
  const char* text = std::getenv("KORVEL_KILL_ROUNDS");
  return text ? std::max(1, std::atoi(text)) : 4;
}

TEST_F(AnalyticsTest, EventsTrackedBeforeAKillAreAllDeliveredOnce) {
  const fs::path xdg = scratch / "xdg";
  std::ofstream(scratch / "track.lua") << kScript;
  std::mt19937 random(std::random_device{}());
  std::vector<int> reported;  // per round: the last event the process said it had tracked
  for (int round = 0; round < Rounds(); ++round) {
    Process child("/usr/bin/env", {"XDG_DATA_HOME=" + xdg.string(), KorvelBinary(), "script",
                                   (scratch / "track.lua").string(), "--frames", "100000000", "--",
                                   std::to_string(round)});
    ASSERT_TRUE(child.WaitForErr("tracked 1\n", 10s)) << child.Err();
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(random)));
    child.Signal(SIGKILL);
    ASSERT_EQ(child.Wait(5s), 128 + SIGKILL);
    int last = 0;
    const std::string err = child.Err();
    const std::regex trackedLine("tracked (\\d+)\n");
    for (std::sregex_iterator it(err.begin(), err.end(), trackedLine), end; it != end; ++it) {
      last = std::stoi((*it)[1]);
    }
    reported.push_back(last);
  }

  Engine::Platform::SetDataDirectory(xdg / "korvel");
  auto tracker = MakeTracker(StartServer());
  tracker->BatchSize = 5000;
  tracker->Flush();
  StepUntil([&] { return tracker->QueuedCount() == 0; });

  std::vector<std::set<int>> delivered(reported.size());
  std::set<std::int64_t> ids;
  for (const Json& batch : JsonLines(stored)) {
    for (const Json& event : batch["events"]) {
      EXPECT_TRUE(ids.insert(event["id"].get<std::int64_t>()).second) << "sent twice: " << event.dump();
      const auto& properties = event["properties"];
      const int round = properties["round"];
      EXPECT_TRUE(delivered[round].insert(properties["n"].get<int>()).second);
    }
  }
  for (std::size_t round = 0; round < reported.size(); ++round) {
    SCOPED_TRACE(round);
    ASSERT_FALSE(delivered[round].empty());
    EXPECT_GE(*delivered[round].rbegin(), reported[round]) << "an event reported tracked is missing";
    EXPECT_EQ(static_cast<int>(delivered[round].size()), *delivered[round].rbegin()) << "a gap";
  }
  std::string counts;
  for (const int count : reported) counts += (counts.empty() ? "" : ",") + std::to_string(count);
  RecordProperty("kill_points", static_cast<int>(reported.size()));
  RecordProperty("tracked_before_each_kill", counts);
}

}  // namespace
}  // namespace Korvel::Testing
