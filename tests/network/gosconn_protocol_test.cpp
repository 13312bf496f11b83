/*
 * Drives the client side of the session protocol in memory, with the server's own registry and
 * sessions answering it, and checks handshakes, encryption and resumption. The fixture catches
 * what the client writes in a list, turns the newest request into a server reply, and the tests
 * hand that reply back as received data. A connection must be announced before a reply is asked
 * for, since the announcement is what writes the request. After the handshake, the server session
 * kept by the fixture decrypts the client's output and encrypts data for it.
 */
#include "network/gosconn_protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/text.h"
#include "network/handshake_packet.h"
#include "network/server_session.h"

namespace Korvel::Network {
namespace {

// The high half of a byte comes first, so 0x8B becomes "8B", and two digits per byte keep leading
// zeros.
std::string Hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (auto b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// `a` is taken by value, so the append changes a copy and the caller's bytes stay as they were.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The range is half-open: Range(12, 20) gives the eight values 12 to 19. The cast keeps the low
// eight bits, so 256 would become 0 again.
Bytes Range(std::size_t from, std::size_t to) {
  Bytes out;
  for (std::size_t i = from; i < to; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

TEST(GosconnProtocol, HashHmacAndLe64WorkedValues) {
  EXPECT_EQ(Hex(GosconnProtocol::Hash(ToBytes("abc"))), "8B5C880BA1179B1A");
  EXPECT_EQ(Hex(GosconnProtocol::Hash({})), "05150000A7C6674E");
  // LE64 of the XOR of the halves of MD5 over 48 zero bytes.
  EXPECT_EQ(Hex(GosconnProtocol::HMAC(Bytes(8), Bytes(8))), "54FFBEBD728133F0");
  EXPECT_EQ(Hex(GosconnProtocol::ToLeu64(0x0102030405060708ULL)), "0807060504030201");
  // Seven bytes where eight are expected is refused with an exception, not padded.
  EXPECT_THROW(GosconnProtocol::HMAC(Bytes(7), Bytes(8)), std::invalid_argument);
}

TEST(GosconnProtocol, EndiannessHelpersReverseOnlyForTheOtherOrder) {
  Bytes bytes{1, 2, 3, 4};
  const bool little = std::endian::native == std::endian::little;
  GosconnProtocol::ToBigEndian(bytes);
  // The expected bytes depend on the host: a little-endian one turns 1, 2, 3, 4 into 4, 3, 2, 1, a
  // big-endian one leaves them alone.
  EXPECT_EQ(bytes, little ? (Bytes{4, 3, 2, 1}) : (Bytes{1, 2, 3, 4}));
  GosconnProtocol::FromBigEndian(bytes);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4}));
  GosconnProtocol::ToLittleEndian(bytes);
  GosconnProtocol::FromLittleEndian(bytes);
  EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4}));
}

TEST(NoReuseProtocol, PassesDataThroughAndIsAlwaysHandshaked) {
  NoReuseProtocol protocol;
  EXPECT_TRUE(protocol.Handshaked());
  protocol.OnConnected(false);
  EXPECT_TRUE(protocol.Handshaked());
  EXPECT_EQ(protocol.ProcessSendData(Bytes{1, 2, 3}), (Bytes{1, 2, 3}));
  EXPECT_EQ(protocol.ProcessRecvData(Bytes{4, 5}), (Bytes{4, 5}));
}

// The client protocol against the server's handshake code, with the socket replaced by a
// list of the packets the protocol wrote.
class ProtocolTest : public ::testing::Test {
 protected:
  // At 16 bytes, the ring is overrun by the 20 bytes that the resend test writes.
  static constexpr std::size_t kRing = 16;

  std::vector<Bytes> sent;
  bool senderWorks = true;
  int reuseFails = 0;
  // The lambdas reach `sent`, `senderWorks` and `reuseFails` through `this`, so these are declared
  // before the protocol and outlive it. Returning false plays a socket that cannot be written.
  GosconnProtocol protocol{kRing,
                           [this](Bytes b) {
                             if (!senderWorks) return false;
                             sent.push_back(std::move(b));
                             return true;
                           },
                           [this] { ++reuseFails; }};
  SessionRegistry server{64};
  std::shared_ptr<ServerSession> session;

  // Needs an earlier write, as it reads the back of `sent`. The size check shows that the write
  // was one handshake packet with nothing after it.
  std::string LastRequest() {
    auto packet = PeekHandshakePacket(sent.back());
    EXPECT_TRUE(packet.has_value());
    EXPECT_EQ(packet->size, sent.back().size());
    return packet ? packet->text : std::string();
  }

  // The server's reply to the last request.
  Bytes Answer() {
    auto outcome = server.Handshake(LastRequest());
    // An outcome without a session leaves the previous one in place.
    if (outcome.session) session = outcome.session;
    return outcome.reply;
  }

  // Gives a new session on a fresh or reset protocol. The ASSERT_TRUE returns from this helper
  // alone; the calling test goes on.
  void Establish() {
    protocol.OnConnected(true);
    EXPECT_FALSE(protocol.ProcessRecvData(Answer()).has_value());
    ASSERT_TRUE(protocol.Handshaked());
  }

  // Encrypts `plain` as the server would send it.
  Bytes FromServer(Bytes plain) {
    session->Encrypt(plain);
    return plain;
  }
};

TEST_F(ProtocolTest, NewSessionRequestAndDataBothWays) {
  protocol.OnConnected(true);
  const std::string request = LastRequest();
  // "0\n" is two characters, and the Base64 form of an eight-byte key is 12, padding included.
  ASSERT_EQ(request.size(), 2u + 12u);
  EXPECT_EQ(request.substr(0, 2), "0\n");
  EXPECT_FALSE(protocol.Handshaked());

  EXPECT_FALSE(protocol.ProcessRecvData(Answer()).has_value());
  EXPECT_TRUE(protocol.Handshaked());
  // The type names the handshake that the next connection will make, so it turns to kReuse as soon
  // as a session exists.
  EXPECT_EQ(protocol.handshakeType(), GosconnProtocol::HandshakeType::kReuse);
  EXPECT_EQ(protocol.session(), session->Id());

  Bytes out = protocol.ProcessSendData(ToBytes("ping"));
  EXPECT_NE(out, ToBytes("ping"));
  session->Decrypt(out);
  EXPECT_EQ(out, ToBytes("ping"));
  EXPECT_EQ(protocol.ProcessRecvData(FromServer(ToBytes("pong"))), ToBytes("pong"));
  EXPECT_EQ(protocol.sendBytes(), 4);
  EXPECT_EQ(protocol.recvBytes(), 4);
}

TEST_F(ProtocolTest, ResponseSplitOverChunksIsHandledLikeAWholeOne) {
  // The packet starts with a two-byte length: a split at 1 cuts the length itself, 2 falls right
  // after it, and 5 leaves three bytes of text in the first chunk.
  for (std::size_t split : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    protocol.OnConnected(true);
    const Bytes reply = Answer();
    ASSERT_GT(reply.size(), split);
    EXPECT_FALSE(protocol.ProcessRecvData(Bytes(reply.begin(), reply.begin() + split)).has_value());
    EXPECT_FALSE(protocol.Handshaked()) << split;
    EXPECT_FALSE(protocol.ProcessRecvData(Bytes(reply.begin() + split, reply.end())).has_value());
    EXPECT_TRUE(protocol.Handshaked()) << split;
    EXPECT_EQ(protocol.ProcessRecvData(FromServer(ToBytes("ok"))), ToBytes("ok")) << split;
    // Without the reset the next pass would ask to resume, and its request would not be for a new
    // session.
    protocol.Reset();
  }
}

TEST_F(ProtocolTest, ApplicationBytesAfterTheResponseComeBackDecryptedAndCounted) {
  protocol.OnConnected(true);
  const Bytes reply = Answer();
  EXPECT_EQ(protocol.ProcessRecvData(Concat(reply, FromServer(ToBytes("hello")))), ToBytes("hello"));
  // Handshake bytes are left out of the count: five is the length of "hello" alone.
  EXPECT_EQ(protocol.recvBytes(), 5);
}

TEST_F(ProtocolTest, MalformedNewSessionResponsesResetWithoutReuseFailure) {
  const char* responses[] = {
      "7",                       // one line
      "7\nAQIDBAUGBwg=\n",       // three parts
      "x\nAQIDBAUGBwg=",         // session not a number
      "-7\nAQIDBAUGBwg=",        // negative session
      "7\nAQID",                 // key shorter than 8 bytes
      "7\n!!!!AQIDBAUG",         // not Base64
      "7\nAAAAAAAAAAA=",         // server key 0
  };
  // No reset is needed between cases, because a failed handshake leaves the protocol asking for a
  // new session.
  for (const char* text : responses) {
    protocol.OnConnected(true);
    EXPECT_FALSE(protocol.ProcessRecvData(EncodeHandshakePacket(text)).has_value());
    EXPECT_FALSE(protocol.Handshaked()) << text;
    EXPECT_EQ(protocol.handshakeType(), GosconnProtocol::HandshakeType::kNew) << text;
  }
  EXPECT_EQ(reuseFails, 0);
}

TEST_F(ProtocolTest, ResumeCarriesCountsAndProofAndKeepsTheStreams) {
  Establish();
  // The result is dropped and not given to the server session, so the server's received count
  // stays 0 while the client has sent three bytes.
  protocol.ProcessSendData(ToBytes("abc"));
  ASSERT_TRUE(protocol.ProcessRecvData(FromServer(ToBytes("xy"))).has_value());
  protocol.OnConnected(false);
  EXPECT_FALSE(protocol.Handshaked());
  EXPECT_EQ(protocol.handshakeType(), GosconnProtocol::HandshakeType::kReuse);

  for (int attempt = 1; attempt <= 2; ++attempt) {
    protocol.OnConnected(true);
    const std::string request = LastRequest();
    // The trailing 12 characters are the proof and are cut off. The numbers after the session id
    // are 1 and 2 on the first pass, then 2 and 3, as "z" has raised the received count.
    EXPECT_EQ(request.substr(0, request.size() - 12),
              Format("{0}\n{1}\n{2}\n", session->Id(), attempt, protocol.recvBytes()));
    auto outcome = server.Handshake(request);
    ASSERT_TRUE(outcome.resumed) << outcome.description;
    EXPECT_EQ(outcome.resent, 0);
    // The server received nothing of "abc" before the first resume, so the client sends it
    // again then, and only then.
    const std::size_t before = sent.size();
    EXPECT_FALSE(protocol.ProcessRecvData(outcome.reply).has_value());
    EXPECT_TRUE(protocol.Handshaked());
    ASSERT_EQ(sent.size(), before + (attempt == 1 ? 1 : 0));
    if (attempt == 1) {
      Bytes resent = sent.back();
      // Decrypting also brings the server's count up to 3, which is why the second resume has
      // nothing to send again.
      session->Decrypt(resent);
      EXPECT_EQ(resent, ToBytes("abc"));
    }
    EXPECT_EQ(protocol.ProcessRecvData(FromServer(ToBytes("z"))), ToBytes("z"));
    protocol.OnConnected(false);
  }
}

TEST_F(ProtocolTest, ResumeResendsWhatTheServerMissedFromTheRing) {
  struct Case {
    std::int64_t serverReceived;
    bool succeeds;
    std::size_t resentFrom;  // index into the 20 bytes sent
  };
  const Case cases[] = {
      {20, true, 20},   // nothing missed
      {10, true, 10},   // the last 10, across the ring's wrap point
      {4, true, 4},     // exactly the whole ring
      {3, false, 0},    // more than the ring holds
      {21, false, 0},   // the server claims more than was sent
  };
  for (const auto& c : cases) {
    protocol.Reset();
    Establish();
    // After 12 and then 8 bytes the 16-byte ring holds bytes 4 to 19. A server that has 4 is
    // missing 16, which just fits; one that has 3 is missing 17, and byte 3 is already
    // overwritten.
    Bytes encrypted = protocol.ProcessSendData(Range(0, 12));
    encrypted = Concat(encrypted, protocol.ProcessSendData(Range(12, 20)));
    protocol.OnConnected(false);
    protocol.OnConnected(true);
    const std::size_t before = sent.size();
    // The counter runs on over the cases, so the difference is compared.
    const int failsBefore = reuseFails;
    // The reply is written by hand, not by the registry, so it can claim a count that the real
    // server would not have.
    protocol.ProcessRecvData(EncodeHandshakePacket(Format("{0}\n200", c.serverReceived)));
    EXPECT_EQ(protocol.Handshaked(), c.succeeds) << c.serverReceived;
    EXPECT_EQ(reuseFails - failsBefore, c.succeeds ? 0 : 1) << c.serverReceived;
    if (!c.succeeds) {
      EXPECT_EQ(protocol.handshakeType(), GosconnProtocol::HandshakeType::kNew);
      continue;
    }
    if (c.resentFrom == 20) {
      EXPECT_EQ(sent.size(), before);
    } else {
      ASSERT_EQ(sent.size(), before + 1);
      // The resent bytes equal the first ciphertext, so they come from the ring as they were and
      // are not encrypted a second time.
      EXPECT_EQ(sent.back(), Bytes(encrypted.begin() + static_cast<std::ptrdiff_t>(c.resentFrom), encrypted.end()));
    }
  }
}

TEST_F(ProtocolTest, RefusedResumeResetsOnceAndTheNextConnectionStartsANewSession) {
  // In order: a refusal status, a third part after the last newline, a count that is not a number,
  // a missing status, and a status spelled with two letters O instead of zeros.
  const char* responses[] = {"0\n404", "0\n200\n", "zero\n200", "0", "0\n2OO"};
  for (const char* text : responses) {
    protocol.Reset();
    Establish();
    protocol.OnConnected(false);
    protocol.OnConnected(true);
    const int before = reuseFails;
    EXPECT_FALSE(protocol.ProcessRecvData(EncodeHandshakePacket(text)).has_value());
    EXPECT_EQ(reuseFails, before + 1) << text;
    EXPECT_FALSE(protocol.Handshaked());
    EXPECT_EQ(protocol.handshakeCount(), 0);
    EXPECT_EQ(protocol.sendBytes(), 0);
    // The lost session is not tried again: the request starts with "0\n", the form for a new
    // session.
    protocol.OnConnected(true);
    EXPECT_EQ(LastRequest().substr(0, 2), "0\n") << text;
  }
}

TEST_F(ProtocolTest, UnwritableRequestResets) {
  Establish();
  protocol.ProcessSendData(ToBytes("abc"));
  protocol.OnConnected(false);
  senderWorks = false;
  protocol.OnConnected(true);
  EXPECT_EQ(protocol.handshakeType(), GosconnProtocol::HandshakeType::kNew);
  EXPECT_EQ(protocol.sendBytes(), 0);
  // The failure callback is for a resume that the server's answer ends; a request that could not
  // be written resets the protocol without it.
  EXPECT_EQ(reuseFails, 0);
}

TEST_F(ProtocolTest, UnsolicitedResponseBeforeAnyRequestFailsQuietly) {
  // No request was sent, so there is no private key: the handshake fails, nothing throws.
  EXPECT_FALSE(protocol.ProcessRecvData(EncodeHandshakePacket("7\nAQIDBAUGBwg=")).has_value());
  EXPECT_FALSE(protocol.Handshaked());
}

}  // namespace
}  // namespace Korvel::Network
