// `korvel gameserver` and `korvel netcat` end to end, as separate processes on loopback.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "support/process.h"
#include "network/support/test_peers.h"

namespace Korvel::Network::Testing {

using Korvel::Testing::KorvelBinary;
using Korvel::Testing::Process;
using Korvel::Testing::ProcessOptions;
namespace {

using namespace std::chrono_literals;

// A gameserver on a free port, stopped by SIGTERM at the end.
class GameServer {
 public:
  explicit GameServer(std::vector<std::string> arguments, int port = 0,
                      const ProcessOptions& options = {}) {
    arguments.insert(arguments.begin(), {"gameserver", "--port", std::to_string(port)});
    process_ = std::make_unique<Process>(KorvelBinary(), arguments, options);
    EXPECT_TRUE(process_->WaitForErr("gameserver: listening on", 5s)) << process_->Err();
    std::smatch match;
    const std::string err = process_->Err();
    if (std::regex_search(err, match, std::regex("listening on \\S+ port (\\d+)"))) {
      port_ = std::stoi(match[1]);
    }
  }
  ~GameServer() { Stop(); }
  int Port() const { return port_; }
  std::string Log() const { return process_->Err(); }
  bool WaitForLog(const std::string& text) const { return process_->WaitForErr(text, 5s); }
  bool WaitForLogCount(const std::string& text, int count) const {
    return process_->WaitForErrCount(text, count, 10s);
  }
  std::optional<int> Stop() {
    process_->Signal(SIGTERM);
    return process_->Wait(5s);
  }

 private:
  std::unique_ptr<Process> process_;
  int port_ = 0;
};

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class NetworkCliTest : public ::testing::Test {
 protected:
  std::filesystem::path Input(std::size_t size) {
    std::mt19937 random(42);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    input = bytes;
    const auto file = std::filesystem::temp_directory_path() /
                      ("korvel-netcat-input-" + std::to_string(::getpid()));
    std::ofstream(file, std::ios::binary) << bytes;
    files.push_back(file);
    return file;
  }
  ~NetworkCliTest() override {
    for (const auto& file : files) std::filesystem::remove(file);
  }

  std::string input;
  std::vector<std::filesystem::path> files;
};

TEST_F(NetworkCliTest, NetcatThroughDroppingServerGivesBackExactlyItsInput) {
  GameServer server({"--drop-after", "3000", "--drop-after", "10000"});
  ASSERT_NE(server.Port(), 0);
  Process netcat(KorvelBinary(), {"netcat", "127.0.0.1", std::to_string(server.Port())},
                 Input(40000));
  ASSERT_EQ(netcat.Wait(20s), 0) << netcat.Err();
  EXPECT_TRUE(netcat.Out() == input) << "got " << netcat.Out().size() << " of " << input.size();
  ASSERT_EQ(server.Stop(), 0);
  const std::string log = server.Log();
  EXPECT_EQ(Count(log, "accepted connection"), 3) << log;
  EXPECT_EQ(Count(log, "new session 1"), 1) << log;
  EXPECT_EQ(Count(log, "dropped (drop-after) at 3000 received bytes"), 1) << log;
  EXPECT_EQ(Count(log, "dropped (drop-after) at 13000 received bytes"), 1) << log;
  EXPECT_EQ(Count(log, "resumed session 1"), 2) << log;
  EXPECT_EQ(Count(netcat.Err(), "reconnecting"), 2) << netcat.Err();
}

TEST_F(NetworkCliTest, NetcatWithoutIdleTimeExitsOnlyAfterAllInputWasSent) {
  // No echo to wait for: the exit must still come only after every input byte went out.
  GameServer server({"--no-echo"});
  Process netcat(KorvelBinary(),
                 {"netcat", "127.0.0.1", std::to_string(server.Port()), "--idle-ms", "0"},
                 Input(300000));
  ASSERT_EQ(netcat.Wait(20s), 0) << netcat.Err();
  EXPECT_TRUE(netcat.Out().empty());
  // The server reads the rest and sees the close after the client has gone.
  EXPECT_TRUE(server.WaitForLog("(session 1, 300000 bytes received) closed by the client"))
      << server.Log();
}

TEST_F(NetworkCliTest, NetcatServesManyClientsAtOnce) {
  GameServer server({});
  Input(20000);
  std::vector<std::unique_ptr<Process>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<Process>(
        KorvelBinary(), std::vector<std::string>{"netcat", "127.0.0.1", std::to_string(server.Port())},
        files.back()));
  }
  for (auto& client : clients) {
    ASSERT_EQ(client->Wait(20s), 0) << client->Err();
    EXPECT_TRUE(client->Out() == input);
  }
  EXPECT_EQ(Count(server.Log(), "new session"), 4) << server.Log();
}

TEST_F(NetworkCliTest, NetcatExitsThreeWhenARestartedServerRefusesTheSession) {
  auto first = std::make_unique<GameServer>(std::vector<std::string>{});
  const int port = first->Port();
  Process netcat(KorvelBinary(), {"netcat", "127.0.0.1", std::to_string(port), "--retries", "50"});
  netcat.Write("before the restart");
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (netcat.Out() != "before the restart" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(netcat.Out(), "before the restart") << netcat.Err();

  first.reset();  // the session is gone with the server
  GameServer second({}, port);
  EXPECT_EQ(netcat.Wait(10s), 3) << netcat.Err();
  EXPECT_NE(netcat.Err().find("refused to resume the session"), std::string::npos) << netcat.Err();
  EXPECT_NE(second.Log().find("refused resume of unknown session 1 (404)"), std::string::npos)
      << second.Log();
}

// Servers that accept and never complete the session handshake: each connection is closed
// (at once, or when the handshake time-out passes), and since no handshake completes the
// retries run out.
TEST_F(NetworkCliTest, NetcatGivesUpOnServersThatNeverCompleteTheHandshake) {
  using Behaviour = RawServer::Behaviour;
  struct Case {
    const char* name;
    Behaviour behaviour;
    std::string answer;
    const char* cause;
  };
  const Case cases[] = {
      {"accepts and closes at once", Behaviour::kCloseAtOnce, "", "closed by the server"},
      {"stays silent", Behaviour::kSilent, "",
       "did not complete the session handshake within 200 ms"},
      {"announces 65535 bytes and sends a few", Behaviour::kSendGarbage,
       std::string("\xFF\xFF" "12", 4), "did not complete the session handshake within 200 ms"},
      {"answers with length 0", Behaviour::kSendGarbage, std::string("\x00\x00", 2),
       "new-session answer is malformed"},
  };
  for (const auto& c : cases) {
    RawServer server(c.behaviour, Bytes(c.answer.begin(), c.answer.end()));
    Process netcat(KorvelBinary(), {"netcat", "127.0.0.1", std::to_string(server.Port()),
                                    "--retries", "2", "--handshake-timeout-ms", "200"});
    ASSERT_EQ(netcat.Wait(20s), 1) << c.name << "\n" << netcat.Err();
    EXPECT_NE(netcat.Err().find("gave up after 2 reconnects: "), std::string::npos) << netcat.Err();
    EXPECT_NE(netcat.Err().find(c.cause), std::string::npos) << c.name << "\n" << netcat.Err();
    EXPECT_EQ(server.Accepted(), 3) << c.name;
  }
}

// While nothing can be written (the handshake never completes), netcat reads no more of its
// input than its window: a large input is never held in memory whole. Standard input shares
// its file offset with the test, which shows how much was read.
TEST_F(NetworkCliTest, NetcatReadsItsInputOnlyAsTheSessionDrainsIt) {
  RawServer silent(RawServer::Behaviour::kSilent);
  const int input = ::open(Input(32 * 1024 * 1024).c_str(), O_RDONLY);
  ASSERT_GE(input, 0);
  ProcessOptions options;
  options.stdinFd = input;
  Process netcat(KorvelBinary(), {"netcat", "127.0.0.1", std::to_string(silent.Port()),
                                  "--retries", "0", "--handshake-timeout-ms", "300"},
                 options);
  EXPECT_EQ(netcat.Wait(20s), 1) << netcat.Err();
  const off_t read = ::lseek(input, 0, SEEK_CUR);
  ::close(input);
  EXPECT_GT(read, 0);
  EXPECT_LE(read, 2 * 1024 * 1024) << "netcat read " << read << " bytes it could not send";
}

// With its file descriptors used up, the server cannot accept: it retries after a growing
// pause instead of at once (which logged hundreds of thousands of lines a second), and
// serves again once descriptors are free.
TEST_F(NetworkCliTest, GameserverOutOfFileDescriptorsBacksOffAndRecovers) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime opens descriptors of its own for its checks (a pipe to test
  // memory), so with none left it reports false errors and stops the server.
  GTEST_SKIP() << "needs a build without the sanitizers";
#endif
  ProcessOptions limited;
  limited.openFileLimit = 32;
  GameServer server({}, 0, limited);
  ASSERT_NE(server.Port(), 0) << server.Log();
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < 60; ++i) clients.push_back(std::make_unique<RawClient>(server.Port()));
  ASSERT_TRUE(server.WaitForLogCount("gameserver: accept failed", 3)) << server.Log().substr(0, 2000);
  EXPECT_LE(Count(server.Log(), "Too many open files"), 4) << "accept retried without a pause";
  EXPECT_NE(server.Log().find("retrying in 200 ms"), std::string::npos) << "the pause grows";

  clients.clear();
  Process netcat(KorvelBinary(), {"netcat", "127.0.0.1", std::to_string(server.Port()),
                                  "--handshake-timeout-ms", "20000"},
                 Input(5000));
  EXPECT_EQ(netcat.Wait(30s), 0) << netcat.Err();
  EXPECT_TRUE(netcat.Out() == input);
}

TEST_F(NetworkCliTest, NetcatGivesUpAfterItsRetriesAndRejectsBadUsage) {
  Process refused(KorvelBinary(), {"netcat", "127.0.0.1", std::to_string(UnusedPort()),
                                   "--retries", "2"});
  EXPECT_EQ(refused.Wait(10s), 1) << refused.Err();
  EXPECT_EQ(Count(refused.Err(), "reconnecting"), 2) << refused.Err();
  EXPECT_NE(refused.Err().find("gave up after 2 reconnects"), std::string::npos) << refused.Err();

  Process unknown(KorvelBinary(), {"netcat", "no-such-host.invalid", "1"});
  EXPECT_EQ(unknown.Wait(10s), 1);
  EXPECT_NE(unknown.Err().find("cannot resolve no-such-host.invalid"), std::string::npos)
      << unknown.Err();

  Process badPort(KorvelBinary(), {"netcat", "127.0.0.1", "70000"});
  EXPECT_EQ(badPort.Wait(10s), 2);
  Process badBind(KorvelBinary(), {"gameserver", "--port", "0", "--bind", "not-an-address"});
  EXPECT_EQ(badBind.Wait(10s), 1);
  EXPECT_NE(badBind.Err().find("bad bind address"), std::string::npos) << badBind.Err();
}

}  // namespace
}  // namespace Korvel::Network::Testing
