#include "network/server_session.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/text.h"
#include "network/gosconn_protocol.h"
#include "network/handshake_packet.h"

namespace Korvel::Network {
namespace {

// A client protocol with a session on `server`, whose last written packet is kept.
struct Client {
  explicit Client(SessionRegistry& server) : server(server) {
    protocol.OnConnected(true);
    auto outcome = server.Handshake(Text());
    session = outcome.session;
    protocol.ProcessRecvData(outcome.reply);
  }
  std::string Text() { return PeekHandshakePacket(last)->text; }
  // The resume request of the next connection.
  std::string ResumeRequest() {
    protocol.OnConnected(false);
    protocol.OnConnected(true);
    return Text();
  }

  SessionRegistry& server;
  Bytes last;
  GosconnProtocol protocol{64, [this](Bytes b) { last = std::move(b); return true; }, [] {}};
  std::shared_ptr<ServerSession> session;
};

std::string Status(const SessionRegistry::Outcome& outcome) {
  return PeekHandshakePacket(outcome.reply)->text;
}

TEST(SessionRegistry, RefusesWhatItCannotResume) {
  SessionRegistry server(8);
  Client client(server);
  ASSERT_TRUE(client.session);

  const std::string good = client.ResumeRequest();
  auto resumed = server.Handshake(good);
  EXPECT_TRUE(resumed.resumed);
  EXPECT_EQ(Status(resumed), "0\n200");
  // A replay of the same request (same count) is refused.
  EXPECT_EQ(Status(server.Handshake(good)), "0\n403");

  // Unknown session.
  std::string unknown = good;
  unknown.replace(0, unknown.find('\n'), "999");
  EXPECT_EQ(Status(server.Handshake(unknown)), "0\n404");

  // A proof of the right length that does not match (the count is fresh, so only the
  // proof is wrong).
  std::string forged = client.ResumeRequest();
  char& digit = forged[forged.size() - 6];
  digit = digit == 'A' ? 'B' : 'A';
  EXPECT_EQ(Status(server.Handshake(forged)), "0\n403");

  // The client missed more than the server's ring of 8 holds.
  Bytes echo(9, 1);
  client.session->Encrypt(echo);
  EXPECT_EQ(Status(server.Handshake(client.ResumeRequest())), "0\n410");
}

TEST(SessionRegistry, NewSessionsBeyondTheLimitGetNoReplyUntilOneIsErased) {
  SessionRegistry server(8, 1);
  Client first(server);
  ASSERT_TRUE(first.session);
  Client second(server);
  EXPECT_FALSE(second.session);
  server.Erase(first.session->Id());
  EXPECT_EQ(Status(server.Handshake(first.ResumeRequest())), "0\n404");
  Client third(server);
  EXPECT_TRUE(third.session);
  EXPECT_EQ(server.Count(), 1u);
}

TEST(SessionRegistry, MalformedRequestsGetNoReply) {
  SessionRegistry server;
  for (const char* text : {"", "0", "0\n", "0\nAAAAAAAAAAA=", "1\n2\n3", "a\n1\n0\nAAAAAAAAAAA=", "1\n1\n0\n!"}) {
    const auto outcome = server.Handshake(text);
    EXPECT_TRUE(outcome.reply.empty()) << text;
    EXPECT_FALSE(outcome.session) << text;
  }
  EXPECT_EQ(server.Count(), 0u);
}

}  // namespace
}  // namespace Korvel::Network
