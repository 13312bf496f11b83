// The game server against clients that try to exhaust it: scripted raw sockets on loopback,
// with the limits and time-outs set short.
#include "network/session_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "base/base64.h"
#include "network/gosconn_protocol.h"
#include "network/handshake_packet.h"
#include "network/support/event_log.h"
#include "network/support/test_peers.h"
#include "network/transport.h"

namespace Korvel::Network {
namespace {

using Testing::RawClient;
using namespace std::chrono_literals;

// A client session written by hand over a raw socket: the protocol object makes the requests
// and reads the answers; the test decides when each connection opens and closes.
class HandClient {
 public:
  explicit HandClient(int port) : port_(port) {}

  // Opens a connection and writes the protocol's request (new session or resume).
  void Connect() {
    if (socket_) protocol_.OnConnected(false);
    socket_ = std::make_unique<RawClient>(port_);
    protocol_.OnConnected(true);
    socket_->Write(request_);
  }
  // Reads the answer packet; nothing when the server closed without one.
  std::optional<std::string> Answer() {
    socket_->ReadUntil([](const Bytes& got) { return PeekHandshakePacket(got).has_value(); }, 5s);
    const auto packet = PeekHandshakePacket(socket_->Received());
    if (!packet) return std::nullopt;
    protocol_.ProcessRecvData(socket_->Received());
    return packet->text;
  }
  void Close() { socket_.reset(); }
  RawClient& Socket() { return *socket_; }
  const GosconnProtocol& Protocol() const { return protocol_; }

 private:
  int port_;
  Bytes request_;
  GosconnProtocol protocol_{64, [this](Bytes b) { request_ = std::move(b); return true; }, [] {}};
  std::unique_ptr<RawClient> socket_;
};

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(SessionServerLimits, ARefusedResumeClosesTheConnectionAndTheRestIsNeverParsed) {
  SessionServer server({});
  // One 64 KB write of tiny resume requests for a session the server does not know.
  const std::string proof = Base64Encode(Bytes(8, 0));
  Bytes requests;
  while (requests.size() < 64 * 1024) {
    const Bytes packet = EncodeHandshakePacket("7\n1\n0\n" + proof);
    requests.insert(requests.end(), packet.begin(), packet.end());
  }
  RawClient client(server.Port());
  client.Write(requests);
  ASSERT_TRUE(client.ReadUntilClosed(5s)) << "the connection stays open for more guesses";
  const auto answer = PeekHandshakePacket(client.Received());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->text, "0\n404");
  EXPECT_EQ(client.Received().size(), answer->size) << "one answer, and nothing after it";
  EXPECT_TRUE(WaitUntil([&] { return server.Connections() == 0; }));
}

TEST(SessionServerLimits, SessionsAreCappedAndFreedAfterTheirLinger) {
  SessionServerOptions options;
  options.maxSessions = 2;
  options.sessionLinger = 100ms;
  SessionServer server(options);

  HandClient kept(server.Port());
  kept.Connect();
  ASSERT_TRUE(kept.Answer());
  HandClient gone(server.Port());
  gone.Connect();
  ASSERT_TRUE(gone.Answer());
  gone.Close();

  // Both sessions are kept (one lingers for a resume): a third is not served.
  HandClient third(server.Port());
  third.Connect();
  EXPECT_FALSE(third.Answer());
  EXPECT_TRUE(third.Socket().PeerClosed());

  // The lingering session is freed; the connected one stays.
  ASSERT_TRUE(WaitUntil([&] { return server.LiveSessions() == 1; }));
  third.Connect();
  EXPECT_TRUE(third.Answer());
  gone.Connect();  // its resume comes too late
  EXPECT_EQ(gone.Answer(), Format("0\n404"));
  EXPECT_EQ(server.Sessions(), 3);
}

TEST(SessionServerLimits, AcceptingPausesAtTheConnectionLimitAndResumes) {
  SessionServerOptions options;
  options.maxConnections = 2;
  SessionServer server(options);
  auto first = std::make_unique<RawClient>(server.Port());
  RawClient second(server.Port());
  ASSERT_TRUE(WaitUntil([&] { return server.AcceptPaused(); }));

  HandClient waiting(server.Port());  // the kernel queues it; the server does not take it
  waiting.Connect();
  EXPECT_EQ(server.Accepted(), 2);
  first.reset();
  EXPECT_TRUE(waiting.Answer()) << "served once a connection closed";
  EXPECT_EQ(server.Accepted(), 3);
  EXPECT_TRUE(server.AcceptPaused()) << "at the limit again";
}

TEST(SessionServerLimits, ConnectionsWithoutAHandshakeOrActivityAreClosed) {
  SessionServerOptions options;
  options.handshakeTimeout = 100ms;
  options.idleTimeout = 150ms;
  SessionServer server(options);
  struct Case {
    const char* name;
    Bytes send;
  };
  const Case cases[] = {
      {"sends nothing", {}},
      {"sends part of a packet", ToBytes(std::string("\x00\x10" "0\nAB", 6))},
  };
  for (const auto& c : cases) {
    RawClient client(server.Port());
    client.Write(c.send);
    EXPECT_TRUE(client.ReadUntilClosed(5s)) << c.name;
    EXPECT_TRUE(client.Received().empty()) << c.name;
  }
  // Handshaked, then silent: closed once idle; the session stays for a resume.
  HandClient idle(server.Port());
  idle.Connect();
  ASSERT_TRUE(idle.Answer());
  EXPECT_TRUE(idle.Socket().ReadUntilClosed(5s));
  EXPECT_EQ(server.LiveSessions(), 1);
  idle.Connect();
  EXPECT_EQ(idle.Answer(), Format("0\n200"));
}

}  // namespace
}  // namespace Korvel::Network

namespace Korvel::Network {
namespace {

using namespace std::chrono_literals;
using Testing::EventLog;

// A server that answers each chunk itself through Send, and closes a session through Close.
TEST(SessionServerSend, AnswersGoToTheSessionAndCloseForgetsIt) {
  std::atomic<SessionServer*> server{nullptr};
  std::atomic<std::uint64_t> lastSession{0};
  std::atomic<std::uint64_t> ended{0};
  SessionServerOptions options;
  options.echo = false;
  options.onData = [&](std::uint64_t session, std::span<const std::uint8_t> data) {
    lastSession = session;
    std::vector<std::uint8_t> answer(data.begin(), data.end());
    for (auto& byte : answer) byte = static_cast<std::uint8_t>(std::toupper(byte));
    server.load()->Send(session, std::move(answer));
  };
  options.onSessionEnd = [&](std::uint64_t session) { ended = session; };
  SessionServer running(options);
  server = &running;
  running.Send(12345, ToBytes("to nobody"));  // an unknown session: nothing happens

  Transport transport;
  EventLog log{transport};
  transport.Connect("127.0.0.1", running.Port());
  transport.Send(ToBytes("hello"));
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() >= 5; }));
  EXPECT_EQ(ToString(log.received), "HELLO");

  running.Close(lastSession, "closed by the test");
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Event::Type::kDisconnected) == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return ended == lastSession; }));
  EXPECT_EQ(running.LiveSessions(), 0);
  // The session is gone: its resume is refused, so nothing of it can continue.
  transport.Connect("127.0.0.1", running.Port());
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Event::Type::kReuseFailed) == 1; }));
}

}  // namespace
}  // namespace Korvel::Network
