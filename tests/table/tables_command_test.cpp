// `korvel tables build` and `dump`, run as the tool is run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/korvel_tool.h"
#include "support/scratch_directory.h"

namespace {

using Korvel::Testing::ReadText;
using Korvel::Testing::ToolRun;

class TablesCommandTest : public ::testing::Test {
 protected:
  ToolRun RunKorvel(const std::string& arguments) const {
    return Korvel::Testing::RunKorvel(arguments, dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    // Binary mode matters because this also writes table files, whose bytes must not go through
    // line-end translation. The temporary stream closes at the end of the statement, so the file
    // is complete before the tool opens it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const { return ReadText(dir_ / name); }
  const Korvel::Testing::ScratchDirectory dir_{"korvel-tables"};
};

TEST_F(TablesCommandTest, BuildThenDumpRoundTrips) {
  Write("a.json", R"({"Tower": [{"Id": 1, "Name": "Archer", "CD": 0.8}]})");
  Write("b.json", R"({"Common": [{"CrystalUpgrade": [1, 2]}]})");
  auto build = RunKorvel("tables build " + Path("a.json") + " " + Path("b.json") + " -o " + Path("c.bin"));
  ASSERT_EQ(build.exitCode, 0) << build.err;
  auto dump = RunKorvel("tables dump " + Path("c.bin") + " -o " + Path("c.json"));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The comma is part of the check: a float printed in full as 0.800000012 would also contain 0.8,
  // and only the comma shows that the short form was written.
  EXPECT_NE(Read("c.json").find("\"CD\": 0.8,"), std::string::npos);
  ASSERT_EQ(RunKorvel("tables build " + Path("c.json") + " -o " + Path("d.bin")).exitCode, 0);
  // c.bin came from two documents and d.bin from the single dump of it, so equal bytes show that
  // the dump kept what the build needs.
  EXPECT_EQ(Read("c.bin"), Read("d.bin"));
  auto toStdout = RunKorvel("tables dump " + Path("d.bin"));
  EXPECT_EQ(toStdout.exitCode, 0);
  EXPECT_NE(toStdout.out.find(Read("c.json")), std::string::npos);
}

TEST_F(TablesCommandTest, FailuresExitOneWithAMessage) {
  Write("bad.json", R"({"Tower": [{"Id": 1}, {"Id": 2, "Scale": "big"}]})");
  auto build = RunKorvel("tables build " + Path("bad.json") + " -o " + Path("x.bin"));
  EXPECT_EQ(build.exitCode, 1);
  EXPECT_NE(build.err.find("table Tower, row 1, field Scale"), std::string::npos) << build.err;
  // Row 0 is good and row 1 fails, so this also shows that no partial output stays behind.
  EXPECT_FALSE(std::filesystem::exists(Path("x.bin")));

  Write("ok.json", R"({"Tower": [{"Id": 1}]})");
  ASSERT_EQ(RunKorvel("tables build " + Path("ok.json") + " -o " + Path("ok.bin")).exitCode, 0);
  std::string bytes = Read("ok.bin");
  // The last byte belongs to the body, behind the digest, so flipping one bit there leaves the
  // header readable and fails the digest check.
  bytes.back() ^= 1;
  Write("damaged.bin", bytes);
  auto dump = RunKorvel("tables dump " + Path("damaged.bin"));
  EXPECT_EQ(dump.exitCode, 1);
  EXPECT_NE(dump.err.find("InvalidData"), std::string::npos) << dump.err;

  Write("short.bin", bytes.substr(0, 5));
  auto cut = RunKorvel("tables dump " + Path("short.bin"));
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_NE(cut.err.find("Out of struct bound"), std::string::npos) << cut.err;

  // Exit code 2 marks a wrong command line, here a missing subcommand and a build without -o,
  // while 1 stands for input that fails.
  EXPECT_EQ(RunKorvel("tables").exitCode, 2);
  EXPECT_EQ(RunKorvel("tables build " + Path("ok.json")).exitCode, 2);
}

// Documents nested 100,000 deep (200 KB) once crashed the build while it described the
// offending value; they now fail like any other bad document, naming the file and the limit.
TEST_F(TablesCommandTest, DeeplyNestedDocumentsFailWithTheirFileNamed) {
  // The brackets balance, so depth is the only reason to fail. The documents nest at the root, in
  // place of a table's rows, and inside a field value.
  const std::string open(100000, '['), close(100000, ']');
  const std::pair<const char*, std::string> documents[] = {
      {"document.json", open + close},
      {"table.json", "{\"Tower\": " + open + close + "}"},
      {"field.json", "{\"Tower\": [{\"Cost\": " + open + close + "}]}"},
  };
  for (const auto& [name, text] : documents) {
    Write(name, text);
    auto build = RunKorvel("tables build " + Path(name) + " -o " + Path("deep.bin"));
    EXPECT_EQ(build.exitCode, 1) << name;
    EXPECT_NE(build.err.find("korvel tables build: " + Path(name) +
                             ": JSON nests arrays and objects deeper than 256 levels"),
              std::string::npos)
        << build.err;
    EXPECT_FALSE(std::filesystem::exists(Path("deep.bin")));
  }
}

}  // namespace
