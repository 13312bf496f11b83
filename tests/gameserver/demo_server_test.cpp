// The demo services over the real session on loopback, replaying battles with this build's
// korvel on this build's demo content.
#include "gameserver/demo_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameserver/demo_client.h"
#include "support/korvel_tool.h"
#include "support/process.h"
#include "support/scratch_directory.h"

namespace Korvel::Testing {
namespace {

using GameServer::DemoServer;
using GameServer::DemoServerOptions;
using Sproto::Array;
using Sproto::FieldOf;
using Sproto::Message;

constexpr std::int32_t kChapter = 101;
constexpr std::int64_t kSeed = 7;

// Runs the same korvel on both sides: Options() gives it to the server for its replays, and
// Battle() runs it here to get the report that Claim() turns into a claim. An unchanged claim
// therefore has to match the replay. Each test starts its own server, so the counters it checks
// begin at zero.
class DemoServerTest : public ::testing::Test {
 protected:
  static DemoServerOptions Options() {
    DemoServerOptions options;
    options.content = KORVEL_DEMO_CONTENT;
    options.battleProgram = KORVEL_EXECUTABLE;
    return options;
  }

  // The report of `korvel battle` run here, as a player's client would have it.
  nlohmann::json Battle(std::int32_t chapter, std::int64_t seed, const std::string& planFile = "") {
    // The plan path is quoted so that spaces in it do not split the argument; an empty planFile
    // leaves the option out.
    const ToolRun run = RunKorvel("battle --chapter " + std::to_string(chapter) + " --seed " + std::to_string(seed) +
                                      " --events none" + (planFile.empty() ? "" : " --plan '" + planFile + "'"),
                                  scratch_.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }

  // The honest claim for a report: gold is KillGoldTotal rounded down.
  static Message Claim(const nlohmann::json& report, const std::string& plan = "") {
    // The plan field is sent even when empty, which stands for a battle without one. As an example
    // of the rounding, a total of 120.75 is claimed as 120 gold.
    return Fields({{"chapter", report["chapter"].get<std::int64_t>()},
                   {"seed", report["seed"].get<std::int64_t>()},
                   {"plan", plan},
                   {"result", report["result"].get<std::string>()},
                   {"digest", report["digest"].get<std::string>()},
                   {"gold", static_cast<std::int64_t>(std::floor(report["totals"]["KillGoldTotal"].get<double>()))},
                   {"crystal", report["crystal"]["CrystalBlood"].get<std::int64_t>()},
                   {"logicFrames", report["logicFrames"].get<std::int64_t>()}});
  }

  static std::int64_t Login(DemoClient& client, const std::string& account) {
    const Message answer = client.Call("login", Fields({{"account", account}}));
    EXPECT_TRUE(FieldOf<bool>(answer, "ok") && *FieldOf<bool>(answer, "ok")) << account;
    // A missing player gives -1, so a caller that expects a number above 0 fails its check instead
    // of reading through a null pointer.
    const auto* player = FieldOf<std::int64_t>(answer, "player");
    return player ? *player : -1;
  }

  static std::string Text(const Message& message, const char* field) {
    const auto* text = FieldOf<std::string>(message, field);
    // A field that is not found becomes a visible text, so a comparison fails with a readable
    // message rather than a crash.
    return text ? *text : "(none)";
  }

  ScratchDirectory scratch_{"gameserver-test"};
};

TEST_F(DemoServerTest, LoginChaptersAndAnHonestBattleIsVerified) {
  DemoServer server(Options());
  // All three connections are open together, two of them for one account, so the stable number
  // below is not the result of a session being reused.
  DemoClient alice(server.Port()), bob(server.Port()), aliceAgain(server.Port());
  const std::int64_t player = Login(alice, "alice");
  EXPECT_NE(Login(bob, "bob"), player);
  EXPECT_EQ(Login(aliceAgain, "alice"), player) << "a player number is stable per account";

  const Message chapters = alice.Call("chapters", {});
  const auto* list = FieldOf<Array>(chapters, "chapters");
  ASSERT_TRUE(list);
  // Two entries are needed for the order check below to compare anything; with one, its loop would
  // not run.
  ASSERT_GE(list->size(), 2u);
  const auto& first = *(*list)[0].As<Message>();
  EXPECT_EQ(*FieldOf<std::int64_t>(first, "id"), kChapter);
  EXPECT_EQ(*FieldOf<std::string>(first, "name"), "Greenfield Pass");
  // Each id must be strictly above the one before, which rules out duplicates as well as disorder.
  for (std::size_t n = 1; n < list->size(); ++n) {
    EXPECT_LT(*FieldOf<std::int64_t>(*(*list)[n - 1].As<Message>(), "id"),
              *FieldOf<std::int64_t>(*(*list)[n].As<Message>(), "id"));
  }

  const nlohmann::json report = Battle(kChapter, kSeed);
  const Message verdict = alice.Call("verify", Claim(report));
  EXPECT_EQ(Text(verdict, "verdict"), "verified") << Text(verdict, "reason");
  EXPECT_EQ(Text(verdict, "digest"), report["digest"].get<std::string>());
  // A battle played by a plan is replayed with the same plan.
  const std::string planFile = std::string(KORVEL_SOURCE_DIR) + "/content/demo/plans/chapter101-win.plan.json";
  const nlohmann::json planned = Battle(kChapter, kSeed, planFile);
  EXPECT_EQ(planned["result"], "won");
  const Message plannedVerdict = alice.Call("verify", Claim(planned, ReadText(planFile)));
  EXPECT_EQ(Text(plannedVerdict, "verdict"), "verified") << Text(plannedVerdict, "reason");
  EXPECT_EQ(Text(plannedVerdict, "digest"), planned["digest"].get<std::string>());
  // The claim says won, but without the plan the server replays the battle of the first report.
  // The expected reason therefore needs that battle to end in something other than won; if it were
  // won too, the result would not differ and another field would be named.
  const Message planless = alice.Call("verify", Claim(planned));
  EXPECT_EQ(Text(planless, "reason"), "result won differs from " + report["result"].get<std::string>())
      << "the same claim without its plan is another battle";
  // Logins count per call and not per account: two for alice and one for bob. The two verified
  // claims are the plain and the planned one; the planless claim is the rejection.
  EXPECT_EQ(server.Logins(), 3);
  EXPECT_EQ(server.Verified(), 2);
  EXPECT_EQ(server.Rejected(), 1);
}

TEST_F(DemoServerTest, TamperedClaimsAreRejectedNamingTheFirstFieldThatDiffers) {
  const nlohmann::json report = Battle(kChapter, kSeed);
  const Message honest = Claim(report);
  const std::string digest = report["digest"];
  const std::string result = report["result"];
  // Chosen from the real outcome, so the row differs however the battle ends.
  const std::string otherResult = result == "won" ? "lost" : "won";
  struct Case {
    const char* field;
    Sproto::Value value;
    std::string reason;
  };
  // Each row changes one field of an honest claim, so the reason can name no other. The
  // replacements have to differ from the real values: a battle that really earned 999 gold would
  // pass the first row. An unknown chapter and a negative seed have reasons of their own, with no
  // replayed value in them, while the broken plan brings back the error text of the replay
  // program.
  const std::vector<Case> cases = {
      {"gold", 999, "gold 999 differs from " + std::to_string(*FieldOf<std::int64_t>(honest, "gold"))},
      {"digest", "0000", "digest 0000 differs from " + digest},
      {"result", otherResult, "result " + otherResult + " differs from " + result},
      {"crystal", 55, "crystal 55 differs from " + std::to_string(report["crystal"]["CrystalBlood"].get<int>())},
      {"logicFrames", 1, "logicFrames 1 differs from " + std::to_string(report["logicFrames"].get<int>())},
      {"chapter", 999, "unknown chapter 999"},
      {"seed", -1, "seed -1 is out of range"},
      {"plan", "{not json", "the replay failed: korvel battle: the plan: a plan must be JSON"},
  };
  DemoServer server(Options());
  // One client each: a session has one verify at a time, and these run side by side.
  std::vector<std::unique_ptr<DemoClient>> clients;
  std::vector<std::int64_t> asked;
  for (const Case& c : cases) {
    // Held by pointer, so a client stays where it is while the vector grows.
    clients.push_back(std::make_unique<DemoClient>(server.Port()));
    Login(*clients.back(), "tamperer");
    Message claim = honest;
    claim[c.field] = c.value;
    asked.push_back(clients.back()->Send("verify", claim));
  }
  // Awaited in the order of the table, whatever order the verdicts come in: each client keeps its
  // own answers.
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const auto answer = clients[n]->Await(asked[n]);
    ASSERT_TRUE(answer) << cases[n].reason;
    EXPECT_EQ(Text(answer->body, "verdict"), "rejected") << cases[n].reason;
    EXPECT_EQ(Text(answer->body, "reason"), cases[n].reason);
  }
  // Read before the claim below, so the count covers the rows of the table and nothing else.
  EXPECT_EQ(server.Rejected(), static_cast<std::int64_t>(cases.size()));

  DemoClient partial(server.Port());
  Login(partial, "partial");
  Message missing = honest;
  // Takes the field out of the message altogether, where the rows above only replace its value.
  missing.Remove("digest");
  EXPECT_EQ(Text(partial.Call("verify", missing), "reason"), "digest is missing");
}

TEST_F(DemoServerTest, NothingButLoginBeforeALoginAndAccountsAreChecked) {
  DemoServer server(Options());
  DemoClient client(server.Port());
  const Message chapters = client.Call("chapters", {});
  EXPECT_EQ(Text(chapters, "error"), "not logged in");
  EXPECT_FALSE(FieldOf<Array>(chapters, "chapters"));
  // The claim is honest, so the missing login is the only ground for rejecting it.
  const Message verdict = client.Call("verify", Claim(Battle(kChapter, kSeed)));
  EXPECT_EQ(Text(verdict, "verdict"), "rejected");
  EXPECT_EQ(Text(verdict, "reason"), "not logged in");

  // In turn: no bytes at all, one byte past the limit of 64, a line feed, bytes that cannot occur
  // in UTF-8, and U+0085, which is well-formed UTF-8 but a control character.
  for (const std::string& account : {std::string(), std::string(65, 'a'), std::string("a\nb"), std::string("\xff\xfe"),
                                     std::string("\xc2\x85")}) {
    const Message answer = client.Call("login", Fields({{"account", account}}));
    EXPECT_FALSE(*FieldOf<bool>(answer, "ok")) << account;
    EXPECT_EQ(Text(answer, "error"), "the account must be 1 to 64 bytes of printable UTF-8");
  }
  EXPECT_FALSE(*FieldOf<bool>(client.Call("login", {}), "ok")) << "no account at all";
  EXPECT_GT(Login(client, std::string(64, 'a')), 0) << "64 bytes are enough";
  // Spaces and multi-byte characters are allowed, and the limit counts bytes: this name has 7
  // bytes more than ASCII letters would suggest only if its characters were counted wrongly, as it
  // takes 1+1+2+1+4 = 9. It is also a second login on one connection.
  EXPECT_GT(Login(client, "Zoë 🙂"), 0);
  // The five accounts of the loop and the login without an account were refused, and refused
  // logins are not counted.
  EXPECT_EQ(server.Logins(), 2);
}

TEST_F(DemoServerTest, ASecondVerifyWhileOneIsPendingIsBusy) {
  DemoServer server(Options());
  DemoClient client(server.Port());
  Login(client, "eager");
  const Message claim = Claim(Battle(kChapter, kSeed));
  const std::int64_t first = client.Send("verify", claim);
  // Sent without waiting for the first, so it arrives while that replay is still running.
  const std::int64_t second = client.Send("verify", claim);
  // Awaiting the later request first is fine: if the other answer comes meanwhile, the client
  // keeps it under its own session number.
  const auto busy = client.Await(second);
  ASSERT_TRUE(busy);
  EXPECT_EQ(Text(busy->body, "reason"), "busy");
  const auto done = client.Await(first);
  ASSERT_TRUE(done);
  EXPECT_EQ(Text(done->body, "verdict"), "verified");
  // The same claim is accepted again, so a verdict does not use the claim up.
  EXPECT_EQ(Text(client.Call("verify", claim), "verdict"), "verified") << "free again once answered";
}

// An answer ready while the client's connection is gone waits in the session's resend ring
// and arrives once the client resumes.
TEST_F(DemoServerTest, AVerdictReachesAClientThatResumesAfterADrop) {
  const Message claim = Claim(Battle(kChapter, kSeed));
  // The connection drops right after the verify request (the client's session 2) has
  // arrived whole.
  const Sproto::RpcCodec codec(DemoSchema());
  // These two frames are encoded only to be measured. They must equal what the client sends below,
  // so the account, the claim and the session numbers 1 and 2 have to be the same; the client
  // numbers its requests from 1.
  const std::string login = codec.Request("login", 1, Fields({{"account", "roamer"}}));
  const std::string verify = codec.Request("verify", 2, claim);
  DemoServerOptions options = Options();
  // Counted over both frames together, so the login is still answered and the drop comes at the
  // last byte of the verify. Another request sent in between would move the drop into the middle
  // of a frame.
  options.session.dropAfter = {static_cast<std::int64_t>(login.size() + verify.size())};
  DemoServer server(options);
  DemoClient client(server.Port());
  Login(client, "roamer");
  const std::int64_t asked = client.Send("verify", claim);
  ASSERT_TRUE(client.WaitClosed());
  // The verdict is sent while the client has no connection.
  for (int wait = 0; wait < 30000 && server.Verified() == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The wait above ends after 30000 sleeps of 1 ms, at least 30 seconds. Going on without a
  // verdict would reconnect too early, and the answer would then arrive over a live connection,
  // which is not the case under test.
  ASSERT_EQ(server.Verified(), 1);
  client.Reconnect();
  // The client still knows which protocol this session number asked for, so the late answer can be
  // decoded.
  const auto answer = client.Await(asked);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Text(answer->body, "verdict"), "verified") << Text(answer->body, "reason");
}

TEST_F(DemoServerTest, MalformedOrOversizedMessagesCloseOnlyThatConnection) {
  DemoServer server(Options());
  // Logs in before the malformed messages and again after them over the same connection, which
  // shows that its session outlived them.
  DemoClient bystander(server.Port());
  Login(bystander, "bystander");
  const Sproto::Type& header = *DemoSchema().FindType("package");
  // Adds only the framing and does not pack, so a row can pass bytes that are broken at the
  // packing level.
  const auto frame = [](const std::string& payload) {
    const std::string framed = Sproto::Frame(payload);
    return Network::Bytes(framed.begin(), framed.end());
  };
  const auto packed = [](const std::string& plain) {
    return Sproto::Pack(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  };
  struct Case {
    const char* what;
    Network::Bytes bytes;
  };
  // The rows fail at successively later steps: unpacking, the size limit, the header's type, the
  // protocol, the session and the body. In sproto packing a zero byte stands for eight zero bytes,
  // so 65535 of them unpack to 524280 bytes, well past the 65536 allowed. The last row gives its
  // string the length 8 because the literal contains zero bytes, at which a length taken from the
  // literal would stop.
  const std::vector<Case> cases = {
      {"a broken packed stream", frame("\xff")},
      {"unpacks past 64 KiB", frame(std::string(65535, '\0'))},
      {"a header without a type", frame(packed(Sproto::Encode(header, Fields({{"session", 1}}))))},
      {"an unknown protocol", frame(packed(Sproto::Encode(header, Fields({{"type", 99}, {"session", 1}}))))},
      {"a request without a session", frame(packed(Sproto::Encode(header, Fields({{"type", 1}}))))},
      {"a body that is not a login", frame(packed(Sproto::Encode(header, Fields({{"type", 1}, {"session", 1}})) +
                                                 std::string("\x01\x00\x00\x00\xff\xff\xff\x7f", 8)))},
  };
  for (const Case& c : cases) {
    // A fresh client for each row, since each message costs its connection. None of them logs in
    // first.
    DemoClient hostile(server.Port());
    hostile.SendRaw(c.bytes);
    EXPECT_TRUE(hostile.WaitClosed()) << c.what;
  }
  EXPECT_GT(Login(bystander, "bystander"), 0) << "the other sessions are served as before";
}

TEST_F(DemoServerTest, ReplaysThatFailOrHangAreRejectedAndStopKillsThem) {
  // Writes an executable shell script to run in place of korvel. The stream is a temporary, so the
  // file is flushed and closed before the server starts it; Linux refuses to execute a file that
  // is still open for writing.
  const auto script = [&](const std::string& name, const std::string& body) {
    const auto path = scratch_.Path() / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
    return path;
  };
  const Message claim = Claim(Battle(kChapter, kSeed));
  struct Case {
    std::string body;
    std::string reason;
  };
  // With exec the shell becomes the sleep, so killing the process ends the sleep itself and leaves
  // no child behind. The second script's error output turns into the reason. The last two exit
  // with 0, so only their output can be at fault: one is not JSON, the other is JSON without the
  // totals.
  const Case cases[] = {
      {"exec sleep 30", "the replay failed: the replay took longer than 300 ms"},
      {"echo 'korvel battle: broken content' >&2; exit 1", "the replay failed: korvel battle: broken content"},
      {"echo 'not json'", "the replay failed: the replay's report is not JSON"},
      {"echo '{}'", "the replay's report lacks its totals"},
  };
  int n = 0;
  for (const Case& c : cases) {
    DemoServerOptions options = Options();
    // A new name for each row, so no script is overwritten.
    options.battleProgram = script("replay" + std::to_string(n++), c.body);
    // Far below the 30 seconds of the first script, yet the other three must start and finish
    // within it to get their own reasons.
    options.verifyTimeout = std::chrono::milliseconds(300);
    DemoServer server(options);
    DemoClient client(server.Port());
    Login(client, "player");
    const Message verdict = client.Call("verify", claim);
    EXPECT_EQ(Text(verdict, "verdict"), "rejected") << c.body;
    EXPECT_EQ(Text(verdict, "reason"), c.reason);
  }

  // Stopping with a replay running kills it instead of waiting for it.
  DemoServerOptions options = Options();
  // These options are built afresh without the 300 ms limit, so that limit cannot end the sleep
  // before Stop does.
  options.battleProgram = script("hang", "exec sleep 600");
  DemoServer server(options);
  DemoClient client(server.Port());
  Login(client, "player");
  client.Send("verify", claim);
  // Leaves time for the request to arrive and the replay to start; stopping sooner could find
  // nothing to kill.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A Stop that waited for the script would hold the test for up to ten minutes.
  server.Stop();
  EXPECT_EQ(server.Verified(), 0);
}

}  // namespace
}  // namespace Korvel::Testing

namespace Korvel::Testing {
namespace {

// `korvel gameserver --demo` as its own process: one log line per login, per verify and per
// session closed for a malformed message, and the counts when it stops.
TEST(DemoGameServerCommand, ServesTheDemoAndLogsEachLoginVerdictAndClosedSession) {
  using namespace std::chrono_literals;
  // Port 0 lets the system choose a free port, so the number has to be read from the log below.
  Process server(KorvelBinary(), {"gameserver", "--demo", "--port", "0", "--verify-jobs", "1"});
  ASSERT_TRUE(server.WaitForErr("(demo services)", 5s)) << server.Err();
  std::smatch match;
  // Kept in a variable because the match holds iterators into this string and is read again for
  // the second client.
  const std::string err = server.Err();
  ASSERT_TRUE(std::regex_search(err, match, std::regex("listening on \\S+ port (\\d+)")));
  DemoClient client(std::stoi(match[1]));
  const Message login = client.Call("login", Fields({{"account", "cli"}}));
  ASSERT_TRUE(*FieldOf<bool>(login, "ok"));
  // The log check below expects the result to be named, so this battle, replayed without a plan,
  // must not end in won. The digest and the numbers are made up as well, but the result is the
  // field reported.
  Message claim = Fields({{"chapter", 101}, {"seed", 1}, {"result", "won"}, {"digest", "x"},
                          {"gold", 1}, {"crystal", 1}, {"logicFrames", 1}});
  EXPECT_EQ(*FieldOf<std::string>(client.Call("verify", claim), "verdict"), "rejected");
  const std::string player = std::to_string(*FieldOf<std::int64_t>(login, "player"));
  // The log comes from another process and may trail the answer, so it is waited for rather than
  // read once.
  EXPECT_TRUE(server.WaitForErr("gameserver: login of account 'cli' as player " + player + " on session", 5s));
  EXPECT_TRUE(server.WaitForErr("gameserver: verify for player " + player + " on session", 5s));
  EXPECT_THAT(server.Err(), ::testing::ContainsRegex("verify for player " + player + " on session [0-9]+: rejected \\(result won differs from "));
  DemoClient hostile(std::stoi(match[1]));
  const std::string broken = Sproto::Frame("\xff");
  // Sent without a login, so this connection does not add to the login count checked at the end.
  hostile.SendRaw(Network::Bytes(broken.begin(), broken.end()));
  ASSERT_TRUE(hostile.WaitClosed());
  EXPECT_TRUE(server.WaitForErr("sent a malformed message (Invalid unpack stream); closed", 5s)) << server.Err();
  server.Signal(SIGTERM);
  // Waiting for the exit comes before the last check, because the counts are logged when the
  // server stops; the signal must lead to an orderly exit with code 0.
  EXPECT_EQ(server.Wait(10s), 0);
  EXPECT_THAT(server.Err(), ::testing::HasSubstr("gameserver: 1 logins, 0 battles verified, 1 rejected"));
}

}  // namespace
}  // namespace Korvel::Testing
