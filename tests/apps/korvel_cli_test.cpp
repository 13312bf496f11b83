// The korvel CLI end to end: --version, --help on every command and subcommand, exit code 2
// with the message on standard error for bad usage, and korvel demo on the build's demo
// content (exit 0 with the run logged); exit 1 naming the command when the work fails.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/korvel_tool.h"
#include "support/scratch_directory.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Korvel::Testing::ReadText;
using Korvel::Testing::ToolRun;

class KorvelCliTest : public ::testing::Test {
 protected:
  // Runs the tool with the scratch directory, which is removed together with the fixture.
  ToolRun Korvel(const std::string& arguments) const { return ::Korvel::Testing::RunKorvel(arguments, dir_); }

  std::filesystem::path Scratch(const std::string& name) const { return dir_ / name; }

  // The names listed under "Subcommands:" in a help text.
  static std::vector<std::string> Subcommands(const std::string& help) {
    std::vector<std::string> names;
    std::istringstream lines(help);
    bool inList = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("Subcommands:")) {
        inList = true;
      } else if (inList && line.starts_with("  ")) {
        // The name runs from column 2 to the next space: in "  demo   Run it" the space is found
        // at 6, so 4 characters are taken. If no space follows, find returns npos and the rest of
        // the line is the name.
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
      } else if (inList && !line.empty()) {
        // A blank line leaves the list open; only text that isn't indented closes it.
        inList = false;
      }
    }
    return names;
  }

 private:
  Korvel::Testing::ScratchDirectory dir_{"korvel-cli-test"};
};

TEST_F(KorvelCliTest, VersionAndHelpOfEveryCommand) {
  const ToolRun version = Korvel("--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.out, StartsWith("korvel "));

  const ToolRun top = Korvel("--help");
  ASSERT_EQ(top.exitCode, 0);
  std::vector<std::string> commands = Subcommands(top.out);
  // Stops here if the help text could not be parsed, since an empty list would let the loop below
  // pass without checking anything.
  ASSERT_THAT(commands, ::testing::Contains("demo"));
  // Walk nested commands too ("tables build").
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const ToolRun help = Korvel(commands[i] + " --help");
    EXPECT_EQ(help.exitCode, 0) << commands[i];
    EXPECT_THAT(help.out, HasSubstr("Usage:")) << commands[i];
    EXPECT_THAT(help.err, IsEmpty()) << commands[i];
    // Appending while walking may move the elements, so the loop uses an index and reads size()
    // again each round. The full path, such as "tables build", is stored, so deeper levels are
    // visited in their turn.
    for (const auto& nested : Subcommands(help.out)) commands.push_back(commands[i] + " " + nested);
  }
}

TEST_F(KorvelCliTest, BadUsageExitsTwoWithTheMessageOnStandardError) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  // The last case is a valid number refused for its value; it still counts as bad usage and not as
  // failed work.
  const Case cases[] = {
      {"", "korvel: A subcommand is required"},
      {"nosuch", "korvel: unknown command 'nosuch'"},
      {"demo --bogus", "korvel demo: The following argument was not expected: --bogus"},
      {"demo --seconds abc", "korvel demo: Could not convert"},
      {"demo --seconds 0", "korvel demo: --seconds must be above 0"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Korvel(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_THAT(run.out, IsEmpty()) << c.arguments;
    // Compares only the beginning, since further text may follow the message.
    EXPECT_THAT(run.err, StartsWith(c.message)) << c.arguments;
  }
}

TEST_F(KorvelCliTest, DemoRunsTheDemoSceneForTheGivenGameTime) {
  const ToolRun run = Korvel("demo --seconds 2 --seed 3");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, IsEmpty()) << "the log goes to standard error";
  EXPECT_THAT(run.err, HasSubstr("demo: scene 'Demo' loaded"));
  EXPECT_THAT(run.err, HasSubstr("loaded 2 templates"));
  EXPECT_THAT(run.err, HasSubstr(": spawned "));
  // Game time advances 1/60 s a frame, so 2 s take 120 frames however long the run really lasts.
  EXPECT_THAT(run.err, HasSubstr("demo: done after 120 frames and 2 s of game time"));
  // Only the lengths of the two logs are compared. Logging a value of varying width, such as
  // elapsed real time, would break this check.
  EXPECT_EQ(Korvel("demo --seconds 2 --seed 3").err.size(), run.err.size())
      << "the same seed gives the same run";
}

TEST_F(KorvelCliTest, FailuresOfTheWorkExitOneNamingTheCommand) {
  // The arguments parse correctly and the failure comes later, in the work, which is why the code
  // is 1 and not 2.
  const ToolRun missingScene = Korvel("demo --scene Scenes/Nothing");
  EXPECT_EQ(missingScene.exitCode, 1);
  EXPECT_THAT(missingScene.err, HasSubstr("korvel demo: Load Scenes/Nothing failed: "));

  const ToolRun missingRoot = Korvel("demo --content /nonexistent/korvel-content");
  EXPECT_EQ(missingRoot.exitCode, 1);
  EXPECT_THAT(missingRoot.err, HasSubstr("catalog.json"));

  // A nested command's failure names the whole command.
  const auto notATable = Scratch("not-a-table.bin");
  std::ofstream(notATable) << "not a table file";
  // The quotes keep a scratch path containing spaces together as one argument.
  const ToolRun dump = Korvel("tables dump '" + notATable.string() + "'");
  EXPECT_EQ(dump.exitCode, 1);
  EXPECT_THAT(dump.err, StartsWith("korvel tables dump: "));
}

TEST_F(KorvelCliTest, SprotoCompilesASchemaAndNamesTheLineOfAnError) {
  const auto good = Scratch("good.sproto"), bad = Scratch("bad.sproto"), out = Scratch("out.spb");
  std::ofstream(good) << ".chapter { id 0 : integer }\nchapters 2 { response { chapters 0 : *chapter } }\n";
  std::ofstream(bad) << ".chapter { id 0 : integer }\nchapters 2 {\n  response { chapters 0 : *chaptr }\n}\n";
  const ToolRun compiled = Korvel("sproto '" + good.string() + "' -o '" + out.string() + "' --dump");
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  // The protocol declares only a response, so its request is printed as (null).
  EXPECT_THAT(compiled.out, HasSubstr("\tchapters (2) request:(null) response:chapters.response\n"));
  EXPECT_THAT(compiled.err, HasSubstr("sproto: wrote "));
  EXPECT_FALSE(ReadText(out).empty());

  const ToolRun failed = Korvel("sproto '" + bad.string() + "' -o '" + Scratch("bad.spb").string() + "'");
  EXPECT_EQ(failed.exitCode, 1);
  // Matches the whole output: the schema is named without its directory, and nothing else may be
  // printed.
  EXPECT_EQ(failed.err, "korvel sproto: bad.sproto:3: unknown type chaptr\n");
  EXPECT_FALSE(std::filesystem::exists(Scratch("bad.spb")));
  // Leaving out -o is bad usage, unlike the faulty schema above, so the code is 2.
  EXPECT_EQ(Korvel("sproto '" + good.string() + "'").exitCode, 2) << "no output named";
}

// korvel may carry its own copy of libcrypto, while libzip and libcurl, opened later, bring
// the shared one: if the program exported its copy's functions, those libraries would bind to
// it and mix two OpenSSL states. So it exports none.
TEST_F(KorvelCliTest, ExportsNoOpenSSLFunctions) {
  // -D lists the dynamic symbols and --defined-only drops those the program merely imports, so
  // using a shared libcrypto does not count as exporting it. With 2>&1, nm's own errors end up in
  // the text shown if it fails.
  const std::string command = "nm -D --defined-only '" KORVEL_EXECUTABLE "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    // Everything is collected before searching, because a symbol name may be split between two
    // reads.
    symbols.append(buffer, got);
  }
  // pclose gives the command's exit status. Without this check a failing nm would leave no symbols
  // to find, and the test would pass.
  ASSERT_EQ(pclose(pipe), 0) << symbols;
  // The leading \s ties each prefix to the start of a symbol name: " T EVP_x" matches, "my_EVP_x"
  // does not. The trailing \w* takes in the rest of the name for the failure message.
  const std::regex openssl(R"(\s(OPENSSL_|EVP_|MD5_|SHA1_|RC4|RAND_|ERR_|CRYPTO_)\w*)");
  // The match refers into symbols instead of copying from it, so symbols must stay unchanged until
  // found.str() is read.
  std::smatch found;
  EXPECT_FALSE(std::regex_search(symbols, found, openssl)) << "exported: " << found.str();
}

}  // namespace
