// `korvel serve` as a user runs it: it says where it listens, serves the root, logs each
// request, stops cleanly on SIGINT and SIGTERM, and fails with the usual exit codes.
#include <gmock/gmock.h>

#include <csignal>
#include <regex>

#include "support/process.h"
#include "serve_test_support.h"

namespace Korvel::Serve {
namespace {

using ::testing::HasSubstr;
using Korvel::Testing::KorvelBinary;
using Korvel::Testing::Process;
using namespace std::chrono_literals;

// The running command belongs to the fixture, so a test that stops early still ends it: the member
// is destroyed with the fixture, before the content root of the base class.
class ServeCommandTest : public Testing::ContentRootTest {
 protected:
  // Starts `korvel serve` and returns its base URL once it listens.
  std::string Start(std::vector<std::string> arguments) {
    // The command and its root go in front, so callers pass only the options that differ.
    arguments.insert(arguments.begin(), {"serve", "--root", root.string()});
    process = std::make_unique<Process>(KorvelBinary(), arguments);
    EXPECT_TRUE(process->WaitForErr("serve: listening on", 10s)) << process->Err();
    std::smatch match;
    // The match refers into this string, so it must be a named copy that outlives the search, not
    // the temporary that Err returns.
    const std::string err = process->Err();
    // If no address was printed the result is empty, and the caller's check of the base URL stops
    // the test there.
    if (!std::regex_search(err, match, std::regex("listening on (http://127\\.0\\.0\\.1:\\d+)/"))) return "";
    return match[1];
  }

  // Assigning a new process destroys the previous one, which kills it if it is still running.
  std::unique_ptr<Process> process;
};

TEST_F(ServeCommandTest, ServesTheRootUntilASignalStopsIt) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Port 0 lets the system pick a free port; Start reads the real one from the log line.
    const std::string base = Start({"--port", "0", "--force-update", "https://store.example/app",
                                    "--analytics-file", (scratch / "events.jsonl").string()});
    ASSERT_THAT(base, ::testing::StartsWith("http://127.0.0.1:"));
    EXPECT_EQ(Testing::Fetch(base + "/Packages.manifest")->Text(), Testing::ReadFile(root / "Packages.manifest"));
    const auto version = Testing::Finish(Engine::WebRequest::PostForm(
        base + "/check_version.php", {{"appVersion", "1.0.15"}, {"appStore", "GooglePlay"}, {"uniqid", "u"}}));
    EXPECT_EQ(version->Text(), R"({"updateUrl":"https://store.example/app"})");
    // The client may have its answer before the log line reaches the file, so this waits instead
    // of reading once.
    EXPECT_TRUE(process->WaitForErr("serve: POST /check_version.php 200", 5s)) << process->Err();
    process->Signal(signal);
    // A process that has not exited in time gives an empty optional, which is unequal to 0 and
    // fails as well.
    EXPECT_EQ(process->Wait(10s), 0);
    EXPECT_THAT(process->Err(), HasSubstr("serve: stopping on signal " + std::to_string(signal)));
  }
}

TEST_F(ServeCommandTest, FailsWithTheUsualExitCodes) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* message;
  };
  // Code 1 stands for a valid command line that fails when carried out (no such root, no such
  // address), code 2 for a command line that is refused, such as port 70000, above the highest
  // port 65535.
  const Case cases[] = {
      {{"serve", "--root", (scratch / "missing").string()}, 1, "korvel serve: content root not found"},
      {{"serve", "--root", root.string(), "--bind", "not-an-address"}, 1,
       "korvel serve: cannot listen on not-an-address port 0"},
      {{"serve", "--root", root.string(), "--fault", "explode"}, 2,
       "korvel serve: --fault: unknown fault 'explode'"},
      {{"serve", "--root", root.string(), "--port", "70000"}, 2, "korvel serve: --port"},
      {{"serve"}, 2, "korvel serve: --root is required"},
  };
  for (const Case& c : cases) {
    // Each run has its own process, and a command that wrongly kept serving would be killed at the
    // end of its round.
    Process run(KorvelBinary(), c.arguments);
    EXPECT_EQ(run.Wait(10s), c.exitCode) << c.message;
    EXPECT_THAT(run.Err(), HasSubstr(c.message));
  }
}

}  // namespace
}  // namespace Korvel::Serve
