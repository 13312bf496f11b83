/*
 * Checks how a table log hands a written line to its targets and what the engine target makes of
 * the level. Recording lambdas show the order of delivery; the engine console shows the prefix and
 * entry kind for each level. Its entries are static state, so they are cleared before the log
 * writes.
 */
#include "table/table_log.h"

#include <gtest/gtest.h>

#include "engine/console.h"

namespace table {
namespace {

TEST(TableLogTest, TargetsRunInOrder) {
  TableLog log;
  std::vector<std::string> seen;
  log.AddTarget([&](TableLogLevel, const std::string& text) { seen.push_back("a:" + text); });
  log.AddTarget([&](TableLogLevel, const std::string& text) { seen.push_back("b:" + text); });
  log.Write(TableLogLevel::Info, "x");
  EXPECT_EQ(seen, (std::vector<std::string>{"a:x", "b:x"}));
}

TEST(TableLogTest, EngineTargetPrefixesAndKinds) {
  Engine::Console::ClearEntries();
  TableLog log;
  log.AddTarget(TableLog::EngineTarget());
  log.Write(TableLogLevel::Debug, "d");
  log.Write(TableLogLevel::Info, "i");
  log.Write(TableLogLevel::Warning, "w");
  log.Write(TableLogLevel::Error, "e");
  // These casts make levels outside the four written above. The engine target drops such lines, so
  // the size check below fails if either gets through.
  log.Write(static_cast<TableLogLevel>(4), "dropped");
  log.Write(static_cast<TableLogLevel>(-1), "dropped");
  auto entries = Engine::Console::Entries();
  ASSERT_EQ(entries.size(), 4u);
  using Kind = Engine::ConsoleEntryKind;
  const std::pair<Kind, std::string> expected[] = {{Kind::Log, "Table [Debug] d"},
                                                   {Kind::Log, "Table [Info] i"},
                                                   {Kind::Log, "Table [Warn] w"},
                                                   {Kind::Error, "Table [Error] e"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].kind, expected[i].first);
    EXPECT_EQ(entries[i].text, expected[i].second);
  }
  EXPECT_EQ(TableLog::LevelPrefix(static_cast<TableLogLevel>(9)), "[Unknown] ");
}

}  // namespace
}  // namespace table
