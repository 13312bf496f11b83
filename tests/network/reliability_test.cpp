// Long transfers through a proxy that breaks the connection at random points: the session
// reconnects, resumes and delivers both streams whole, or reports a reuse failure when more
// was lost than the ring can send again.
#include <gtest/gtest.h>

#include <mutex>
#include <random>

#include "network/session_server.h"
#include "network/transport.h"
#include "network/support/event_log.h"
#include "network/support/test_peers.h"

namespace Korvel::Network {
namespace {

using Testing::BreakingProxy;
using Testing::EventLog;
using Type = Event::Type;
using namespace std::chrono_literals;

Bytes Payload(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

// What the server received, in order, over all connections of all sessions.
struct ServerStream {
  std::mutex lock;
  Bytes bytes;
  Bytes Get() {
    std::lock_guard guard(lock);
    return bytes;
  }
};

TEST(Reliability, BrokenConnectionsResumeWithoutLossOrRepetitionBothWays) {
  constexpr std::size_t kTotal = 3 * 1024 * 1024;
  // At most this much is unanswered at any time, so a break never loses more than the
  // 64 KiB rings can send again.
  constexpr std::size_t kWindow = 24 * 1024;
  constexpr std::size_t kChunk = 6000;
  const Bytes payload = Payload(kTotal, 7);

  ServerStream serverStream;
  SessionServerOptions options;
  options.onData = [&](std::uint64_t, std::span<const std::uint8_t> data) {
    std::lock_guard guard(serverStream.lock);
    serverStream.bytes.insert(serverStream.bytes.end(), data.begin(), data.end());
  };
  SessionServer server(options);
  BreakingProxy proxy(server.Port(), 12345, 96 * 1024, 512 * 1024);
  Transport transport;
  EventLog log(transport);
  int reconnects = 0;
  log.onEvent = [&](const Event& ev) {
    if (ev.type == Type::kDisconnected) {
      ++reconnects;
      transport.Connect("127.0.0.1", proxy.Port());
    }
  };
  transport.Connect("127.0.0.1", proxy.Port());

  std::size_t sent = 0;
  const bool done = log.WaitFor(
      [&] {
        if (log.Count(Type::kReuseFailed) > 0) return true;
        while (sent < kTotal && sent - log.received.size() + kChunk <= kWindow) {
          const std::size_t n = std::min(kChunk, kTotal - sent);
          transport.Send(Bytes(payload.begin() + static_cast<std::ptrdiff_t>(sent),
                               payload.begin() + static_cast<std::ptrdiff_t>(sent + n)));
          sent += n;
        }
        return log.received.size() >= kTotal;
      },
      20s);
  ASSERT_TRUE(done) << "received " << log.received.size() << " of " << kTotal;
  ASSERT_EQ(log.Count(Type::kReuseFailed), 0);
  EXPECT_GE(proxy.Breaks(), 5) << "the proxy must actually break connections";
  EXPECT_EQ(reconnects, proxy.Breaks());
  EXPECT_TRUE(log.received == payload) << "echo stream differs";
  EXPECT_TRUE(serverStream.Get() == payload) << "server stream differs";
  EXPECT_EQ(server.Accepted(), proxy.Breaks() + 1);
}

TEST(Reliability, LosingMoreThanTheRingHoldsEndsInAReuseFailure) {
  SessionServer server({});
  BreakingProxy proxy(server.Port(), 1, 1u << 30, 1u << 30);
  Transport transport;
  EventLog log(transport);
  transport.Connect("127.0.0.1", proxy.Port());
  transport.Send(Bytes{1});
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 1; }));

  // The proxy swallows the next 256 KiB, then the connection breaks.
  constexpr std::int64_t kLost = 256 * 1024;
  proxy.SetDiscardClientData(true);
  transport.Send(Bytes(kLost, 2));
  ASSERT_TRUE(log.WaitFor([&] { return proxy.Discarded() == kLost; }));
  proxy.SetDiscardClientData(false);
  proxy.BreakAll();
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kDisconnected) == 1; }));

  transport.Connect("127.0.0.1", proxy.Port());
  ASSERT_TRUE(log.WaitFor([&] { return log.Count(Type::kReuseFailed) == 1; }));
  EXPECT_EQ(log.received.size(), 1u) << "nothing was delivered silently";
  EXPECT_EQ(server.ReceivedBytes(), 1);

  // A new connection starts a new session, and data flows again.
  transport.Disconnect();
  transport.Connect("127.0.0.1", proxy.Port());
  transport.Send(Bytes{3, 4});
  ASSERT_TRUE(log.WaitFor([&] { return log.received.size() == 3; }));
  EXPECT_EQ(log.received, (Bytes{1, 3, 4}));
}

}  // namespace
}  // namespace Korvel::Network
