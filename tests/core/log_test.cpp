#include "core/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/console.h"

namespace Korvel {
namespace {

struct RecordingLogger : Logger {
  std::mutex mutex;
  std::vector<std::pair<LogLevel, std::string>> lines;
  void WriteLog(LogLevel level, const std::string& message) override {
    std::lock_guard lock(mutex);
    lines.emplace_back(level, message);
  }
};

// The facade is process-wide: every test restores the threshold and reads only the
// console entries it caused.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Threhold = LogLevel::Info;
    Engine::Console::ClearEntries();
  }
  void TearDown() override { Log::Threhold = LogLevel::Info; }
  static std::string AfterStamp(const std::string& line) {
    EXPECT_GE(line.size(), 24u);
    return line.substr(24);
  }
};

TEST_F(LogTest, ThresholdAndConsoleKinds) {
  Log::Debug("x");
  EXPECT_TRUE(Engine::Console::Entries().empty());
  Log::Threhold = LogLevel::Debug;
  Log::Debug("x");
  Log::Notice("n");
  Log::Fatal("f");
  auto entries = Engine::Console::Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, Engine::ConsoleEntryKind::Log);
  EXPECT_TRUE(entries[0].text.ends_with(" x"));
  EXPECT_EQ(entries[1].kind, Engine::ConsoleEntryKind::Warning);
  EXPECT_EQ(entries[2].kind, Engine::ConsoleEntryKind::Error);
}

TEST_F(LogTest, LineShapes) {
  Log::Warn("a", 1);
  Log::Info();
  Log::Info("{0} {x}");
  Log::Infof("{0}+{1}", "a", 2);
  auto entries = Engine::Console::Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].kind, Engine::ConsoleEntryKind::Warning);
  EXPECT_EQ(AfterStamp(entries[0].text), "a 1");
  EXPECT_EQ(entries[1].text.size(), 24u);  // the time stamp and one blank
  EXPECT_EQ(entries[1].text.back(), ' ');
  EXPECT_EQ(AfterStamp(entries[2].text), "{0} {x}");  // braces stand as they are
  EXPECT_EQ(AfterStamp(entries[3].text), "a+2");
}

TEST_F(LogTest, TimeStampFormat) {
  // 2020-11-03 07:05:09.042 UTC
  EXPECT_EQ(Log::TimeStamp(1604387109042), "2020-11-03 07:05:09.042");
  EXPECT_EQ(Log::TimeStamp(0), "1970-01-01 00:00:00.000");
}

TEST_F(LogTest, TargetsFilterByTheirOwnLevel) {
  // Registered targets live for the process, so this test owns the only extra target.
  auto target = std::make_shared<RecordingLogger>();
  target->Level = LogLevel::Error;
  Log::AddLogger(target);
  Log::Warn("w");
  Log::Error("e");
  Log::Fatal("f");
  Log::Threhold = LogLevel::Fatal;
  Log::Error("dropped");
  Log::WriteLog(static_cast<LogLevel>(7), "x");
  ASSERT_EQ(target->lines.size(), 3u);
  EXPECT_EQ(AfterStamp(target->lines[0].second), "e");
  EXPECT_EQ(AfterStamp(target->lines[2].second), "x");
  // Level 7 reaches the target but not the console.
  auto entries = Engine::Console::Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(AfterStamp(entries[2].text), "f");

  // Writing from several threads at once loses no line, also while targets are registered
  // (those take no line: their level is above every level written here).
  target->lines.clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) Log::Fatal("t", i);
    });
  }
  threads.emplace_back([] {
    for (int i = 0; i < 50; ++i) {
      auto silent = std::make_shared<RecordingLogger>();
      silent->Level = static_cast<LogLevel>(100);
      Log::AddLogger(silent);
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(target->lines.size(), 2000u);
}

}  // namespace
}  // namespace Korvel
