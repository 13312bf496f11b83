/*
 * Exercises Transport from the caller's side, first over FakeConnection, where the test plays the
 * server through a SessionRegistry, then over loopback sockets against a SessionServer or a
 * misbehaving RawServer. In the fake tests write 0 is the handshake request. Answer feeds the
 * server's reply back through ReadCompleted, and the data writes that follow are enciphered, so
 * Plain decrypts them with the server's session. The transport works on its own threads, so the
 * tests wait on EventLog for a condition, and call Settle before asserting that nothing more has
 * happened.
 */
#include "network/transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "network/handshake_packet.h"
#include "network/server_session.h"
#include "network/session_server.h"
#include "network/support/event_log.h"
#include "network/support/test_peers.h"

namespace Korvel::Network {
namespace {

using Testing::EventLog;
using Type = Event::Type;
using namespace std::chrono_literals;

// A connection whose socket is the test: it records every write, completes writes only when
// told, and delivers the bytes the test gives it.
class FakeConnection final : public Connection {
 public:
  bool Connected() const override { return connected_; }
  void Connect(const std::string&, int) override {
    connected_ = true;
    // Reports success before Connect returns, so no test has to complete the connection by hand.
    ConnectCompleted(true);
  }
  void Disconnect() override { Drop(); }
  bool Send(Bytes buff) override {
    // A refused write is not recorded, so write indexes count accepted blocks only.
    if (!connected_) return false;
    std::lock_guard guard(writesLock_);
    // Nothing here calls WriteCompleted: the write stays in flight until the test completes it or
    // drops the connection.
    writes_.push_back(std::move(buff));
    return true;
  }

  void Drop() {
    // The exchange lets one caller through, so Drop followed by Disconnect, or either one on a
    // closed connection, reports the loss once.
    if (connected_.exchange(false)) ConnectCompleted(false);
  }
  std::vector<Bytes> Writes() {
    std::lock_guard guard(writesLock_);
    // Returns a copy made under the lock, so a test can index it while the transport appends
    // further writes.
    return writes_;
  }
  std::size_t WriteCount() { return Writes().size(); }

 private:
  std::atomic<bool> connected_{false};
  std::mutex writesLock_;
  std::vector<Bytes> writes_;
};

// A transport over the fake connection, with the test playing the server.
class FakeTransportTest : public ::testing::Test {
 protected:
  static std::unique_ptr<Transport> MakeTransport(FakeConnection*& fake) {
    auto connection = std::make_unique<FakeConnection>();
    // Taken before the move, which leaves `connection` null. The transport owns the connection, so
    // this pointer must not be used once the transport is gone.
    fake = connection.get();
    return std::make_unique<Transport>(std::move(connection));
  }

  bool WaitForWrites(std::size_t n) {
    // Waits for at least `n` writes. A test that needs exactly `n` settles afterwards and checks
    // WriteCount itself.
    return log.WaitFor([&] { return fake->WriteCount() >= n; }, 2s);
  }

  // Answers the handshake packet in write `index`; the worker is handshaked once the reply
  // has been taken (no event tells it, so wait for what follows).
  void Answer(std::size_t index) {
    // The index counts writes over the fixture's whole life, not per connection, so a second
    // handshake request is found at 2 or 3. `at` throws if the write is not there yet, so callers
    // wait for it first.
    auto packet = PeekHandshakePacket(fake->Writes().at(index));
    ASSERT_TRUE(packet);
    auto outcome = server.Handshake(packet->text);
    ASSERT_FALSE(outcome.reply.empty()) << outcome.description;
    // An outcome without a session leaves the earlier one in place, so Plain keeps working.
    if (outcome.session) session = outcome.session;
    fake->ReadCompleted(outcome.reply, 0, outcome.reply.size());
  }

  // Decrypting also stands for the server having received the block: a resumed session is sent
  // again what was not decrypted before the loss. Call it once for each data write, in write
  // order.
  Bytes Plain(std::size_t index) {
    Bytes data = fake->Writes().at(index);
    session->Decrypt(data);
    return data;
  }

  SessionRegistry server;
  std::shared_ptr<ServerSession> session;
  FakeConnection* fake = nullptr;
  // The order of these members matters. `fake` is initialized before MakeTransport fills it in,
  // and `log` needs a finished transport; on destruction the log goes first, then the transport.
  std::unique_ptr<Transport> transport = MakeTransport(fake);
  EventLog log{*transport};
};

TEST_F(FakeTransportTest, DataSentBeforeTheHandshakeGoesOutAsOneBlockAfterIt) {
  transport->Send(ToBytes("one,"));
  transport->Connect("127.0.0.1", 1);
  transport->Send(ToBytes("two,"));
  ASSERT_TRUE(WaitForWrites(1));
  transport->Send(ToBytes("three"));
  log.Settle(10ms);
  EXPECT_EQ(fake->WriteCount(), 1u) << "nothing but the request before the handshake";
  // The request's own write is never completed in this test. The answer alone releases the queue:
  // 4 + 4 + 5 = 13 bytes, gathered before, during and after Connect, in one block.
  Answer(0);
  ASSERT_TRUE(WaitForWrites(2));
  log.Settle(10ms);
  ASSERT_EQ(fake->WriteCount(), 2u);
  EXPECT_EQ(Plain(1), ToBytes("one,two,three"));
  EXPECT_EQ(log.types, std::vector<Type>{Type::kConnected});
}

TEST_F(FakeTransportTest, SendsDuringAWriteInFlightAreCoalescedInCallOrder) {
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(1));
  Answer(0);
  // No data write is in flight, so this block goes out alone at once and then holds back the three
  // sends below.
  transport->Send(ToBytes("first"));
  ASSERT_TRUE(WaitForWrites(2));
  // The first write has not completed: these wait and then go out as one block.
  transport->Send(ToBytes("a"));
  transport->Send(ToBytes("bb"));
  transport->Send(ToBytes("ccc"));
  // Gives a wrongly early write time to show up; without the pause the count could be right merely
  // because the worker had not run yet.
  log.Settle(20ms);
  ASSERT_EQ(fake->WriteCount(), 2u);
  fake->WriteCompleted();
  ASSERT_TRUE(WaitForWrites(3));
  log.Settle(10ms);
  EXPECT_EQ(fake->WriteCount(), 3u);
  EXPECT_EQ(Plain(1), ToBytes("first"));
  EXPECT_EQ(Plain(2), ToBytes("abbccc"));
}

TEST_F(FakeTransportTest, ALargeSendGoesOutInWritesOfAtMostTheWriteSize) {
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(1));
  Answer(0);
  Bytes large(2 * Transport::kMaxWriteSize + 100);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a lost or doubled
  // byte shifts the rest and fails the final comparison.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  transport->Send(large);
  // Queued before any data write completes, so it joins the remainder of the large block: the
  // third write holds 100 + 4 = 104 bytes.
  transport->Send(ToBytes("tail"));
  Bytes plain;
  for (std::size_t write = 1; write <= 3; ++write) {
    ASSERT_TRUE(WaitForWrites(write + 1));
    log.Settle(5ms);
    ASSERT_EQ(fake->WriteCount(), write + 1) << "one write in flight at a time";
    const Bytes block = Plain(write);
    EXPECT_EQ(block.size(), write < 3 ? Transport::kMaxWriteSize : 104u);
    plain.insert(plain.end(), block.begin(), block.end());
    // Releases the next block; without it the next pass would time out waiting for its write.
    fake->WriteCompleted();
  }
  large.insert(large.end(), {'t', 'a', 'i', 'l'});
  EXPECT_TRUE(plain == large);
}

TEST_F(FakeTransportTest, SendingResumesAfterALossWithAWriteInFlight) {
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(1));
  Answer(0);
  transport->Send(ToBytes("lost"));
  ASSERT_TRUE(WaitForWrites(2));
  fake->Drop();  // the write never completes
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kDisconnected) == 1; }));
  // Sent while disconnected, so it is queued. It must come out after "lost", which was sent
  // earlier.
  transport->Send(ToBytes("after"));
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(3));
  Answer(2);  // resume: the server got nothing, so "lost" is sent again from the ring
  // Both blocks arrive without a WriteCompleted between them: write 2 was the new request, write 3
  // is the resend and write 4 the queued data.
  ASSERT_TRUE(WaitForWrites(5));
  EXPECT_EQ(Plain(3), ToBytes("lost"));
  EXPECT_EQ(Plain(4), ToBytes("after"));
  log.Settle(10ms);
  // A resumed session gives the same kConnected as a new one, and no kReuseFailed.
  EXPECT_EQ(log.types, (std::vector<Type>{Type::kConnected, Type::kDisconnected, Type::kConnected}));
}

TEST_F(FakeTransportTest, FlushedOnlyOnceEverySentByteHasBeenWritten) {
  const auto flushedBecomes = [&](bool value) {
    return log.WaitFor([&] { return transport->Flushed() == value; }, 2s);
  };
  EXPECT_FALSE(transport->Flushed()) << "no session yet";
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(1));
  log.Settle(10ms);
  EXPECT_FALSE(transport->Flushed()) << "handshake request in flight, no response";
  fake->WriteCompleted();
  Answer(0);
  // With nothing queued, a completed request and an accepted answer are enough.
  ASSERT_TRUE(flushedBecomes(true));

  transport->Send(ToBytes("data"));
  // Checked without waiting: a caller that sends and then asks at once must not be told that all
  // is written.
  EXPECT_FALSE(transport->Flushed()) << "false as soon as Send returns";
  ASSERT_TRUE(WaitForWrites(2));
  log.Settle(10ms);
  EXPECT_FALSE(transport->Flushed()) << "the write has not completed";
  // This moves the server's session past "data", so the resume further down asks for "more" alone.
  EXPECT_EQ(Plain(1), ToBytes("data"));  // the server has read it
  fake->WriteCompleted();
  ASSERT_TRUE(flushedBecomes(true));

  transport->Send(ToBytes("more"));
  ASSERT_TRUE(WaitForWrites(3));
  fake->Drop();  // the write in flight is lost; the session must resume before it is flushed
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kDisconnected) == 1; }));
  log.Settle(10ms);
  EXPECT_FALSE(transport->Flushed());
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(4));
  // Completes the second request, so that only the resend can still hold Flushed at false.
  fake->WriteCompleted();
  Answer(3);  // the resend of "more" follows the response
  ASSERT_TRUE(WaitForWrites(5));
  EXPECT_EQ(Plain(4), ToBytes("more"));
  log.Settle(10ms);
  EXPECT_FALSE(transport->Flushed()) << "the resend has not completed";
  fake->WriteCompleted();
  ASSERT_TRUE(flushedBecomes(true));
}

TEST_F(FakeTransportTest, ReceivedBytesArriveDecryptedAndEachEventOnce) {
  EXPECT_FALSE(transport->GetEventList().has_value());
  transport->Connect("127.0.0.1", 1);
  ASSERT_TRUE(WaitForWrites(1));
  Answer(0);
  for (const char* chunk : {"hello ", "world"}) {
    Bytes data = ToBytes(chunk);
    // Wait until the worker took the reply, so that the chunk is not read as handshake.
    ASSERT_TRUE(log.WaitFor([&] { return session != nullptr; }));
    // Encrypts in place. The chunks must be delivered in the order they were encrypted, since both
    // ends advance together.
    session->Encrypt(data);
    fake->ReadCompleted(data, 0, data.size());
  }
  // "hello " and "world" make 6 + 5 = 11 bytes.
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 11; }));
  EXPECT_EQ(ToString(log.received), "hello world");
  // Each delivered chunk gives its own kReadCompleted. The handshake reply also came in through
  // ReadCompleted but yields no event.
  EXPECT_EQ(log.types, (std::vector<Type>{Type::kConnected, Type::kReadCompleted, Type::kReadCompleted}));
  log.Settle(10ms);
  EXPECT_FALSE(transport->GetEventList().has_value());
}

// Against real sockets on loopback.
class TcpTransportTest : public ::testing::Test {
 protected:
  // Declared first so that it outlives the transport, which is destroyed while its server still
  // runs.
  SessionServer server{{}};
  Transport transport;
  EventLog log{transport};
};

TEST_F(TcpTransportTest, SendBeforeConnectIsEchoedAfterTheHandshake) {
  transport.Send(ToBytes("early bytes"));
  transport.Connect("127.0.0.1", server.Port());
  // TCP may split the echo over several reads, so the test waits for a byte count and checks only
  // the first event's type.
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() >= 11; }));
  EXPECT_EQ(ToString(log.received), "early bytes");
  EXPECT_EQ(log.types.front(), Type::kConnected);
}

TEST_F(TcpTransportTest, DisconnectYieldsOneEventAndASecondNone) {
  transport.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kConnected) == 1; }));
  transport.Disconnect();
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kDisconnected) == 1; }));
  transport.Disconnect();
  // Leaves time for a second kDisconnected to arrive, which the exact comparison below would then
  // catch.
  log.Settle();
  EXPECT_EQ(log.types, (std::vector<Type>{Type::kConnected, Type::kDisconnected}));
}

TEST_F(TcpTransportTest, ConnectOverAnOpenConnectionClosesItFirst) {
  transport.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kConnected) == 1; }));
  transport.Connect("127.0.0.1", server.Port());
  transport.Send(ToBytes("still one session"));
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() >= 17; }));
  EXPECT_EQ(ToString(log.received), "still one session");
  // The echo adds one or more kReadCompleted after these, so the three are checked by position and
  // not as a whole list.
  EXPECT_EQ(log.types.at(0), Type::kConnected);
  EXPECT_EQ(log.types.at(1), Type::kDisconnected);
  EXPECT_EQ(log.types.at(2), Type::kConnected);
  // The same server still knew the session, so the second connection resumed it.
  EXPECT_EQ(log.Count(Type::kReuseFailed), 0);
}

TEST_F(TcpTransportTest, ResumeRefusedByAnotherServerThenNewSession) {
  transport.Connect("127.0.0.1", server.Port());
  transport.Send(ToBytes("a"));
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 1; }));
  SessionServer other{{}};  // knows nothing of the session
  transport.Connect("127.0.0.1", other.Port());
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kReuseFailed) == 1; }));
  // The socket stays open without a session; the next connection starts a new one.
  transport.Send(ToBytes("b"));
  log.Settle(20ms);
  // Still only the echo of "a": with the resume refused there is no session to carry "b", which
  // stays queued.
  EXPECT_EQ(log.received.size(), 1u);
  transport.Disconnect();
  transport.Connect("127.0.0.1", other.Port());
  // The queued "b" outlives both the refusal and the reconnect, and goes out in the new session.
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 2; }));
  EXPECT_EQ(ToString(log.received), "ab");
  // Still 1: the refused session is not offered a second time.
  EXPECT_EQ(log.Count(Type::kReuseFailed), 1);
}

// Peers that misbehave: each case ends in the events listed, with no hang. A connection
// whose handshake cannot complete is closed, so the caller's retry path runs.
TEST(TransportFaults, MisbehavingPeers) {
  using Testing::RawServer;
  using Behaviour = RawServer::Behaviour;
  struct Case {
    const char* name;
    std::optional<Behaviour> behaviour;  // none: nothing listens
    std::string answer;                  // what a kSendGarbage peer answers
    std::vector<Type> expected;
    const char* reason;  // part of the kDisconnected's reason
  };
  // kConnected tells of the socket, not of the session. It comes even where the handshake never
  // completes, which is why Handshakes is checked separately below.
  const std::vector<Type> closed{Type::kConnected, Type::kDisconnected};
  // The 100 ms must match the timeout given to the Transport in the loop.
  const char* late = "did not complete the session handshake within 100 ms";
  // An answer starts with a two-byte length, high byte first: 00 05 announces the five bytes
  // "hello", which are then refused at once, while FF FF announces 65535, so the transport waits
  // until its timeout. The strings carry explicit sizes because they may hold zero bytes, and
  // "\xFF\xFF" is a literal of its own because the digits after it would be read as part of the
  // escape.
  const Case cases[] = {
      {"refused", std::nullopt, "", {Type::kDisconnected}, "refused"},
      {"closes at once", Behaviour::kCloseAtOnce, "", closed, "closed by the server"},
      {"a packet that is no new-session answer", Behaviour::kSendGarbage,
       std::string("\x00\x05hello and more", 16), closed, "new-session answer is malformed"},
      {"an answer of length 0", Behaviour::kSendGarbage, std::string("\x00\x00", 2), closed,
       "new-session answer is malformed"},
      {"announces 65535 bytes and sends a few", Behaviour::kSendGarbage,
       std::string("\xFF\xFF" "12\nAAAA", 9), closed, late},
      {"never answers", Behaviour::kSilent, "", closed, late},
  };
  const int threadsBefore = Testing::ThreadCount();
  for (const auto& c : cases) {
    {
      // Declared before the transport so that it is destroyed after it; it stays null in the
      // refused case.
      std::unique_ptr<RawServer> peer;
      if (c.behaviour) peer = std::make_unique<RawServer>(*c.behaviour, ToBytes(c.answer));
      Transport transport(100ms);
      EventLog log(transport);
      transport.Send(ToBytes("queued"));
      transport.Connect("127.0.0.1", peer ? peer->Port() : Testing::UnusedPort());
      ASSERT_TRUE(log.WaitFor([&] { return log.types.size() >= c.expected.size(); })) << c.name;
      log.Settle();
      EXPECT_EQ(log.types, c.expected) << c.name;
      // One reason for each case: kConnected adds none, and a second disconnect would add another.
      ASSERT_EQ(log.reasons.size(), 1u) << c.name;
      EXPECT_NE(log.reasons[0].find(c.reason), std::string::npos) << c.name << ": " << log.reasons[0];
      EXPECT_TRUE(log.received.empty()) << c.name;
      EXPECT_EQ(transport.Handshakes(), 0u) << c.name;
      EXPECT_EQ(transport.Unsent(), 6u) << c.name << ": the queued bytes wait for a session";
      transport.Dispose();
    }
    // Counted after the block has closed, when the peer's threads have ended too, so a surplus
    // points at this case.
    EXPECT_EQ(Testing::ThreadCountOnceDown(threadsBefore), threadsBefore) << c.name << ": a thread was left behind";
  }
}

TEST_F(TcpTransportTest, HandshakesAreCountedWhenTheyCompleteAndUnsentBytesWhenWritten) {
  transport.Send(ToBytes("abc"));
  EXPECT_EQ(transport.Unsent(), 3u);
  transport.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 3; }));
  EXPECT_EQ(transport.Handshakes(), 1u);
  // Waited for separately, because the echo can arrive before the transport has learnt that its
  // write completed.
  ASSERT_TRUE(log.WaitFor([&] { return transport.Unsent() == 0; }));
  transport.Connect("127.0.0.1", server.Port());  // closes the first, resumes the session
  transport.Send(ToBytes("d"));
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 4; }));
  // A resumed handshake counts like a new one.
  EXPECT_EQ(transport.Handshakes(), 2u);
  EXPECT_EQ(log.reasons, std::vector<std::string>{"replaced by a new connection"});
}

TEST(TransportLifetime, DisposeEndsEveryThreadItStarted) {
  const int before = Testing::ThreadCount();
  auto transport = std::make_unique<Transport>();
  // Both start in the constructor, before any Connect.
  EXPECT_EQ(Testing::ThreadCount(), before + 2) << "the worker and the io thread";
  transport->Dispose();
  EXPECT_EQ(Testing::ThreadCountOnceDown(before), before);
  // A repeated Dispose, and the destructor after it, must neither fail nor hang on threads that
  // have already ended.
  transport->Dispose();
  transport.reset();
  EXPECT_EQ(Testing::ThreadCountOnceDown(before), before);
}

}  // namespace
}  // namespace Korvel::Network
