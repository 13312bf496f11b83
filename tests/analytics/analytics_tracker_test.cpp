// AnalyticsTracker against the content server's analytics endpoint: batches, nothing sent
// twice once acknowledged, a dead server that loses nothing, and the user's properties.
#include "analytics/analytics_tracker.h"

#include "analytics/local_time.h"
#include "analytics_test_support.h"

namespace Korvel::Testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(AnalyticsTest, RecordsGoInBatchesAndAreNeverSentAgainOnceAcknowledged) {
  const std::string url = StartServer();
  auto tracker = MakeTracker(url);
  // Five records in batches of two arrive as 2, 2 and 1, hence the three stored lines below.
  tracker->BatchSize = 2;
  tracker->Login("account-7");
  tracker->SetSuperProperties({{"version", "1.0.15"}});
  for (int level = 1; level <= 5; ++level) tracker->Track("level_up", {{"level", level}}, Analytics::Now());
  tracker->Flush();
  // Transfers advance only while frames are stepped. The count reaches 0 once the last batch is
  // acknowledged, so the server's file is complete when it is read next.
  StepUntil([&] { return tracker->QueuedCount() == 0; });

  const auto batches = JsonLines(stored);
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0]["events"].size(), 2u);
  EXPECT_EQ(batches[2]["events"].size(), 1u);
  EXPECT_THAT(StoredIds(stored), ElementsAre(1, 2, 3, 4, 5));
  const Json& first = batches[0]["events"][0];
  EXPECT_EQ(first["type"], "track");
  EXPECT_EQ(first["event"], "level_up");
  EXPECT_EQ(first["account_id"], "account-7");
  EXPECT_EQ(first["distinct_id"], Engine::Platform::DeviceId());
  // Json here is ordered_json, whose comparison depends on key order: the super properties must
  // come before the event's own.
  EXPECT_EQ(first["properties"], Json({{"version", "1.0.15"}, {"level", 1}}));
  EXPECT_EQ(batches[0]["client"], Engine::Platform::DeviceId());
  EXPECT_EQ(tracker->AcknowledgedCount(), 5u);

  // The next launch finds nothing left to send.
  Engine::Object::DestroyImmediate(&tracker->sceneObject());
  auto next = MakeTracker(url);
  EXPECT_EQ(next->QueuedCount(), 0u);
  next->Flush();
  // Thirty frames give a wrongly kept record time to go out; the stored file must still hold three
  // batches.
  Steps(30);
  EXPECT_EQ(JsonLines(stored).size(), 3u);
}

TEST_F(AnalyticsTest, ADeadServerLosesNothingAndTheRecordsGoOnceItAnswers) {
  // Nothing is expected to listen on this port, so every attempt fails to connect.
  auto tracker = MakeTracker("http://127.0.0.1:1");
  for (int n = 0; n < 3; ++n) tracker->Track("shop_open", Json::object(), Analytics::Now());
  tracker->Flush();
  // The frames must cover the first failure, the 1 s pause and a second failure, since only the
  // second one logs the 2 s pause.
  Steps(240);
  EXPECT_EQ(tracker->QueuedCount(), 3u);
  EXPECT_EQ(Queued(*tracker).size(), 3u) << "kept in the queue file";
  std::vector<std::string> warnings;
  for (const auto& entry : Engine::Console::Entries()) warnings.push_back(entry.text);
  EXPECT_THAT(warnings, Contains(HasSubstr("retrying in 1 s")));
  EXPECT_THAT(warnings, Contains(HasSubstr("retrying in 2 s"))) << "the pause grows";

  // The address changes on a tracker that is already started, so it has to be read when sending
  // and not just in Init.
  tracker->ServerUrl = StartServer();
  tracker->Flush();
  StepUntil([&] { return tracker->QueuedCount() == 0; });
  // Each id appears once and in order: the failed attempts neither dropped, repeated nor
  // renumbered a record.
  EXPECT_THAT(StoredIds(stored), ElementsAre(1, 2, 3));
  EXPECT_TRUE(Queued(*tracker).empty());
}

TEST_F(AnalyticsTest, UserPropertiesAreSetOnceSetOrAddedAndKeptAcrossLaunches) {
  // Without a server address nothing is sent, so all the records are still in the queue file when
  // their types are read below.
  auto tracker = MakeTracker("");
  tracker->UserSetOnce({{"first_seen", "monday"}}, Analytics::Now());
  // first_seen already has a value and stays "monday"; channel has none yet and is stored.
  tracker->UserSetOnce({{"first_seen", "tuesday"}, {"channel", "store"}}, Analytics::Now());
  tracker->UserSet({{"gold", 10}});
  // gold becomes 10 + 5 = 15, while gems, never set before, counts from 0 and becomes 2.
  tracker->UserAdd({{"gold", 5}, {"gems", 2}});
  // The refused call must throw before it queues or changes anything: gold stays 15 and the type
  // list below holds a single user_add.
  EXPECT_THROW(tracker->UserAdd({{"gold", "lots"}}), std::invalid_argument);
  const Json expected = {{"first_seen", "monday"}, {"channel", "store"}, {"gold", 15}, {"gems", 2}};
  EXPECT_EQ(tracker->UserProperties(), expected);
  std::vector<std::string> types;
  for (const Json& record : Queued(*tracker)) types.push_back(record["type"]);
  EXPECT_THAT(types, ElementsAre("user_setOnce", "user_setOnce", "user_set", "user_add"));

  Engine::Object::DestroyImmediate(&tracker->sceneObject());
  EXPECT_EQ(MakeTracker("")->UserProperties(), expected);
}

TEST_F(AnalyticsTest, ATrackerThatCannotOpenItsFilesGoesOnInMemory) {
  std::ofstream(scratch / "not-a-folder") << "x";
  Engine::Platform::SetDataDirectory(scratch / "not-a-folder");
  // Built by hand because MakeTracker calls Init itself, and the exception would escape before the
  // tracker was returned.
  auto tracker = Engine::SceneObject::Create("Analytics")->AddComponent<AnalyticsTracker>();
  tracker->ServerUrl = StartServer();
  // Init reports the failure but must leave the tracker usable: the event below is queued in
  // memory, gets id 1 and reaches the server.
  EXPECT_THROW(tracker->Init(), std::runtime_error);
  tracker->Track("still_counted", Json::object(), Analytics::Now());
  tracker->Flush();
  StepUntil([&] { return tracker->QueuedCount() == 0; });
  EXPECT_THAT(StoredIds(stored), ElementsAre(1));
}

}  // namespace
}  // namespace Korvel::Testing
