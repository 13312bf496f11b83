/*
 * Checks a ring that keeps the newest bytes it was given, at a capacity of 4 throughout. Read(n)
 * must give the last n bytes in the order written, consume nothing, and give no value when fewer
 * than n are held. Each ring starts empty, so the tests depend on no shared state.
 */
#include "network/ring_buffer.h"

#include <gtest/gtest.h>

namespace Korvel::Network {
namespace {

TEST(RingBuffer, KeepsTheMostRecentBytesAcrossTheWrap) {
  RingBuffer ring(4);
  ring.Write(Bytes{1, 2, 3});
  EXPECT_EQ(ring.Length(), 3u);
  // Five bytes have gone in, so 1 is lost and the length stops at the capacity.
  ring.Write(Bytes{4, 5});
  EXPECT_EQ(ring.Length(), 4u);
  EXPECT_EQ(ring.Read(4), (Bytes{2, 3, 4, 5}));
  EXPECT_EQ(ring.Read(2), (Bytes{4, 5}));
  EXPECT_FALSE(ring.Read(5).has_value());
  EXPECT_EQ(ring.Read(4), (Bytes{2, 3, 4, 5})) << "reading removes nothing";
}

TEST(RingBuffer, WriteCases) {
  struct Case {
    const char* name;
    std::vector<Bytes> writes;
    Bytes expected;  // Read(Length())
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"exact fill wraps to 0", {{1, 2, 3, 4}}, {1, 2, 3, 4}},
      {"longer than capacity keeps the tail", {{1, 2, 3, 4, 5, 6, 7}}, {4, 5, 6, 7}},
      {"fill to the end", {{1}, {2, 3, 4}}, {1, 2, 3, 4}},
      {"wrap in the middle of a write", {{1, 2, 3}, {4, 5, 6}}, {3, 4, 5, 6}},
      {"several wraps", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {6, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    RingBuffer ring(4);
    for (const auto& w : c.writes) ring.Write(w);
    EXPECT_EQ(ring.Read(ring.Length()), c.expected) << c.name;
  }
}

TEST(RingBuffer, WriteWithOffsetAndClear) {
  RingBuffer ring(4);
  const Bytes input{9, 1, 2, 9};
  ring.Write(input, 1, 2);
  EXPECT_EQ(ring.Read(2), (Bytes{1, 2}));
  // Offset 3 plus 2 runs past the four input bytes.
  EXPECT_THROW(ring.Write(input, 3, 2), std::out_of_range);
  ring.Clear();
  EXPECT_EQ(ring.Length(), 0u);
  EXPECT_FALSE(ring.Read(1).has_value());
}

}  // namespace
}  // namespace Korvel::Network
