// Random streams: the engine's global generator keeps the numbers it has always drawn, and
// streams held apart from it draw the same way without disturbing each other.
#include <gmock/gmock.h>

#include <vector>

#include "engine/random.h"
#include "engine/random_stream.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

TEST(RandomStreamTest, TheGlobalGeneratorKeepsItsNumbersForASeed) {
  // Map layouts and recorded battles depend on these exact draws.
  Random::SetState(RandomStream().GetState());  // the state a process starts with
  EXPECT_THAT((std::vector<std::uint32_t>{Random::NextUInt(), Random::NextUInt(),
                                          Random::NextUInt()}),
              ElementsAre(3713158926u, 3713162413u, 2370745048u));
  Random::InitState(42);
  EXPECT_THAT((std::vector<std::uint32_t>{Random::NextUInt(), Random::NextUInt(),
                                          Random::NextUInt()}),
              ElementsAre(1417872222u, 162952015u, 1928177339u));
  Random::InitState(42);
  EXPECT_THAT((std::vector<int>{Random::Range(0, 100), Random::Range(0, 100),
                                Random::Range(0, 100)}),
              ElementsAre(33, 3, 44));
  EXPECT_FLOAT_EQ(Random::Range(-1.0f, 1.0f), 0.688944578f);
}

TEST(RandomStreamTest, AStreamDrawsAsTheGlobalGeneratorDoesForTheSameSeed) {
  RandomStream stream(7);
  Random::InitState(7);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(stream.Range(0, 1000), Random::Range(0, 1000));
    ASSERT_EQ(stream.Range(0.0f, 5.0f), Random::Range(0.0f, 5.0f));
    ASSERT_EQ(stream.Value(), Random::Value());
  }
  EXPECT_EQ(stream.Range(3, 3), 3) << "an empty range gives its minimum";
  EXPECT_EQ(stream.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomStreamTest, StreamsAreIndependentValues) {
  RandomStream outcome(11);
  RandomStream cosmetic(11);
  Random::InitState(11);
  const RandomStream::State globalBefore = Random::GetState();

  for (int i = 0; i < 10; ++i) cosmetic.NextUInt();  // effects drawing more or less...
  std::vector<int> draws;
  for (int i = 0; i < 5; ++i) draws.push_back(outcome.Range(0, 1 << 20));
  RandomStream fresh(11);
  std::vector<int> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(fresh.Range(0, 1 << 20));
  EXPECT_EQ(draws, expected) << "...changes nothing the outcome stream draws";
  EXPECT_EQ(Random::GetState(), globalBefore);

  RandomStream copy = outcome;  // a saved stream replays
  EXPECT_EQ(copy.NextUInt(), outcome.NextUInt());
  copy.InitState(11);
  EXPECT_EQ(copy, RandomStream(11));
}

}  // namespace
}  // namespace Engine::Testing
