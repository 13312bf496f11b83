// AnalyticsQueue: records kept across reopening, acknowledged ones gone for good, ids that
// never repeat, and a last line cut off by a crash.
#include "analytics/analytics_queue.h"

#include <gmock/gmock.h>

#include <fstream>

#include "engine/console.h"
#include "support/scratch_directory.h"

namespace Korvel {
namespace {

using Json = AnalyticsQueue::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Asking Front for Size() records returns the whole queue, so the expectations on this list check
// both which ids remain and their order.
std::vector<std::int64_t> Ids(const AnalyticsQueue& queue) {
  std::vector<std::int64_t> ids;
  for (const Json& record : queue.Front(queue.Size())) ids.push_back(record["id"].get<std::int64_t>());
  return ids;
}

class AnalyticsQueueTest : public ::testing::Test {
 protected:
  Testing::ScratchDirectory scratch{"korvel-queue"};
  // Declared after scratch because its initializer uses it. The Analytics folder doesn't exist
  // yet, so the first test also needs the queue to create it.
  std::filesystem::path file = scratch / "Analytics" / "game.queue";
};

TEST_F(AnalyticsQueueTest, RecordsOutliveTheProcessUntilAcknowledgedAndIdsNeverRepeat) {
  {
    AnalyticsQueue queue(file);
    for (const char* name : {"a", "b", "c"}) queue.Append({{"event", name}});
  }
  {
    AnalyticsQueue queue(file);
    EXPECT_THAT(Ids(queue), ElementsAre(1, 2, 3));
    EXPECT_EQ(queue.Front(1)[0]["event"], "a");
    // Id 99 was never handed out; acknowledging it must neither fail nor touch record 2.
    queue.Acknowledge({1, 3, 99});
    EXPECT_THAT(Ids(queue), ElementsAre(2));
  }
  {
    AnalyticsQueue queue(file);
    EXPECT_THAT(Ids(queue), ElementsAre(2)) << "acknowledged records are gone from the file";
    queue.Acknowledge({2});
  }
  AnalyticsQueue queue(file);
  EXPECT_TRUE(queue.Empty());
  // No record is left to count from, so the 4 can only come from a next id stored in the file.
  EXPECT_EQ(queue.Append({{"event", "d"}}), 4) << "an emptied queue still knows the next id";
}

TEST_F(AnalyticsQueueTest, ALineCutOffByACrashIsSkippedAndTheFileStaysReadable) {
  std::filesystem::create_directories(file.parent_path());
  // The header still says nextId 1 although ids 1 and 2 follow, so the later Append must get 3
  // from the records read. The last line has no newline, as after an interrupted write.
  std::ofstream(file) << R"({"nextId":1})" << "\n"
                      << R"({"event":"a","id":1})" << "\n"
                      << R"({"event":"b","id":2})" << "\n"
                      << R"({"event":"c","i)";
  Engine::Console::ClearEntries();
  {
    AnalyticsQueue queue(file);
    EXPECT_THAT(Ids(queue), ElementsAre(1, 2));
    ASSERT_FALSE(Engine::Console::Entries().empty());
    // The 4 includes the header line.
    EXPECT_THAT(Engine::Console::Entries().back().text, HasSubstr("skipped 1 damaged lines of 4"));
    EXPECT_EQ(queue.Append({{"event", "d"}}), 3);
  }
  AnalyticsQueue queue(file);
  EXPECT_THAT(Ids(queue), ElementsAre(1, 2, 3)) << "the new record is not glued to the cut-off line";
}

TEST_F(AnalyticsQueueTest, AQueueWhoseFileCannotBeMadeRefusesToOpen) {
  // A regular file stands where a folder is needed, so the queue's folder cannot be created.
  std::ofstream(scratch / "file") << "x";
  EXPECT_THROW(AnalyticsQueue(scratch / "file" / "game.queue"), std::runtime_error);
  // A queue built without a path has no file and still numbers from 1.
  AnalyticsQueue memory;
  EXPECT_EQ(memory.Append({{"event", "a"}}), 1);
  EXPECT_EQ(memory.Size(), 1u);
}

}  // namespace
}  // namespace Korvel
