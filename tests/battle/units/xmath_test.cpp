/*
 * Pins down the number helpers of XMath and the curve of XOffsetFly through direct calls, with no
 * fixture. Most expectations are exact values or edges; the random helpers are checked by repeated
 * draws and by comparing stream states. Those cases touch global state, the engine's random stream
 * and BattleData's own, which must stay independent of each other.
 */
#include "battle/units/xmath.h"

#include <cmath>

#include <gtest/gtest.h>

#include "battle/field/battle_data.h"
#include "engine/random.h"

namespace {

using Engine::Vector3;

TEST(XMathTest, ComparisonsUseAnOpenEpsilonBand) {
  EXPECT_FALSE(XMath::RealEqual(1.0f, 1.0001f));
  EXPECT_TRUE(XMath::RealEqual(1.0f, 1.00009f));
  // x and z are each off by about 0.00009, a distance of about 0.000127, yet the vectors count as
  // equal: the band applies to each component, not to the distance.
  EXPECT_TRUE(XMath::VectorEqual({1, 2, 3}, {1.00009f, 2, 2.99991f}));
  EXPECT_FALSE(XMath::VectorEqual({1, 2, 3}, {1, 2, 3.0002f}));
  EXPECT_FLOAT_EQ(XMath::Epsilon, 9.9999997e-05f);
}

TEST(XMathTest, AnglesAndRectangles) {
  EXPECT_FLOAT_EQ(XMath::AngleToRadian(180), 3.1415927f);
  EXPECT_FLOAT_EQ(XMath::RadianToAngle(3.1415927f), 180);
  EXPECT_NEAR(XMath::VectorAngle({1, 0, 0}, {0, 0, 5}), 90, 1e-4);
  // Unit squares sharing an edge do not intersect; overlapping ones do.
  EXPECT_FALSE(XMath::Intersect({0, 0, 1, 1}, {1, 0, 1, 1}));
  EXPECT_FALSE(XMath::Intersect({0, 0, 1, 1}, {0, 1, 1, 1}));
  EXPECT_TRUE(XMath::Intersect({0, 0, 1, 1}, {0.5f, 0.5f, 1, 1}));
}

TEST(XMathTest, RandomTriggerEdgesAndReseedingLeavesTheBattleStreamAlone) {
  // 1 in 2 holds on every one of the 20 draws, so it must not be read as an even chance.
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(XMath::RandomTrigger(1, 2));
  EXPECT_TRUE(XMath::RandomTrigger(1, 1));
  EXPECT_FALSE(XMath::RandomTrigger(0, 1));
  Battle::BattleData::SeedRandom(42);
  const Engine::RandomStream::State before = Battle::BattleData::OutcomeRandom.GetState();
  XMath::RandomTrigger(3, 10);
  EXPECT_EQ(Battle::BattleData::OutcomeRandom.GetState(), before);
  // Twice within one second of game time: the same reseed, so the same draw.
  XMath::RandomTrigger(3, 10);
  const int first = Engine::Random::Range(0, 1000000);
  XMath::RandomTrigger(3, 10);
  EXPECT_EQ(Engine::Random::Range(0, 1000000), first);
}

TEST(XMathTest, RandomChoicesStayWithinTheirInputs) {
  for (int i = 0; i < 50; ++i) {
    const Vector3 v = XMath::RandomRange({0, -1, 5}, {1, 1, 5});
    EXPECT_GE(v.x, 0);
    EXPECT_LE(v.x, 1);
    EXPECT_EQ(v.z, 5);
    const float f = XMath::RandomChoose(2.0f, 7.0f);
    EXPECT_TRUE(f == 2.0f || f == 7.0f);
  }
}

TEST(XOffsetFlyTest, BezierEndsAndMiddle) {
  const Vector3 p0{0, 0, 0}, p1{4, 8, 0}, p2{8, 0, 4};
  EXPECT_EQ(XOffsetFly::BezierFly(p0, p1, p2, 0), p0);
  EXPECT_EQ(XOffsetFly::BezierFly(p0, p1, p2, 1), p2);
  const Vector3 mid = XOffsetFly::BezierFly(p0, p1, p2, 0.5f);
  // At t = 0.5 the weights are 1/4, 1/2 and 1/4, so x is 0 + 2 + 2 = 4.
  EXPECT_FLOAT_EQ(mid.x, 0 / 4.0f + 4 / 2.0f + 8 / 4.0f);
  EXPECT_FLOAT_EQ(mid.y, 4);
  EXPECT_FLOAT_EQ(mid.z, 1);
}

}  // namespace
