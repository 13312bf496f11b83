// Ping: a round trip measured by a TCP connect to a loopback listener; refusals, addresses
// that are not IP literals and silent hosts end without an answer.
#include "engine/ping.h"

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/loopback_listener.h"

namespace Engine {
namespace {

using ::testing::HasSubstr;

using Listener = Korvel::Testing::LoopbackListener;

bool WaitDone(const Ping& ping) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ping.IsDone() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return ping.IsDone();
}

TEST(PingTest, AnOpenPortAnswersWithTheRoundTripInMilliseconds) {
  Listener listener;
  for (const std::string& address : {"127.0.0.1:" + std::to_string(listener.Port()), "[::ffff:127.0.0.1]:" + std::to_string(listener.Port())}) {
    SCOPED_TRACE(address);
    Ping ping(address);
    ASSERT_TRUE(WaitDone(ping));
    EXPECT_GE(ping.Time(), 0) << ping.Error();
    EXPECT_LT(ping.Time(), 5000);
    EXPECT_EQ(ping.Error(), "");
  }
}

TEST(PingTest, NoAnswerGivesMinusOneWithTheReason) {
  Listener closed;
  const std::string refusedAddress = "127.0.0.1:" + std::to_string(closed.Port());
  closed.Close();
  struct Case {
    std::string address;
    std::string reason;
  };
  for (const Case& c : {Case{refusedAddress, "refused"},
                        Case{"analytics.korvel.example", "not an IP address"},
                        Case{"127.0.0.1:99999", "not an IP address"},
                        Case{"[::1", "not an IP address"}}) {
    SCOPED_TRACE(c.address);
    Ping ping(c.address);
    ASSERT_TRUE(WaitDone(ping));
    EXPECT_EQ(ping.Time(), -1);
    EXPECT_THAT(ping.Error(), HasSubstr(c.reason));
  }
}

TEST(PingTest, AHostThatDoesNotAnswerInTimeEndsTheAttempt) {
  // A documentation address: nothing answers there (where no route leads to it, the connect
  // fails at once instead).
  Ping ping("192.0.2.1:9", 0.05f);
  ASSERT_TRUE(WaitDone(ping));
  EXPECT_EQ(ping.Time(), -1);
  EXPECT_FALSE(ping.Error().empty());
}

}  // namespace
}  // namespace Engine
