// The engine's vector and rotation maths that units aim and bounce with: reflection, look
// rotations, spherical interpolation and bounded turning and moving.
#include <gmock/gmock.h>

#include "engine/quaternion.h"
#include "engine/vector.h"

namespace Engine::Testing {
namespace {

// Pins down the vector and quaternion results that callers rely on, each computed from literals
// with no runtime or scene. Results that pass through rotation or reflection arithmetic are
// compared within a small tolerance, per component here or by the angle between two rotations.
// Results that should land exactly on a target, such as a clamped move, are compared with plain
// equality.
void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(MathTest, TheDisplayTextOfAVectorHasOneDecimal) {
  EXPECT_EQ(ToString(Vector2{3, 2}), "(3.0, 2.0)");
  // Rounding goes to the nearest tenth: -0.26 becomes -0.3, and 12.96 carries over to 13.0.
  EXPECT_EQ(ToString(Vector2{-0.26f, 12.96f}), "(-0.3, 13.0)");
  EXPECT_EQ(ToText(Vector2{3, 2}), "(3, 2)") << "the shortest text stays as it was";
}

TEST(MathTest, ReflectMirrorsADirectionOffAPlane) {
  struct Case {
    Vector3 direction;
    Vector3 normal;
    Vector3 reflected;
  };
  // The result is d - 2(d·n)n for a unit normal n. In the first row d·n is -1, so 2 is added to z
  // and -1 becomes 1, while x is untouched.
  const Case cases[] = {
      {{1, 0, -1}, {0, 0, 1}, {1, 0, 1}},      // off a wall facing +z
      {{0, 0, 5}, {0, 0, -1}, {0, 0, -5}},     // head on: straight back, length kept
      {{3, 0, 0}, {0, 0, 1}, {3, 0, 0}},       // along the wall: unchanged
      {{1, 0, 0}, {-0.70710677f, 0, 0.70710677f}, {0, 0, 1}},  // a wall at 45 degrees
  };
  for (const Case& c : cases) ExpectNear(Vector3::Reflect(c.direction, c.normal), c.reflected);
}

TEST(MathTest, ALookRotationTurnsForwardOntoTheDirection) {
  // The directions have different lengths, and the expected forward is normalised, so length must
  // not affect the rotation. Only the last one also points upwards.
  const Vector3 directions[] = {{1, 0, 0}, {0, 0, -1}, {1, 0, 1}, {-3, 2, 1}};
  for (const Vector3& direction : directions) {
    const Quaternion look = Quaternion::LookRotation(direction);
    ExpectNear(look * Vector3::forward(), direction.Normalized());
    EXPECT_NEAR(Vector3::Dot(look * Vector3::right(), Vector3::up()), 0, 1e-5f)
        << "the right axis stays level";
  }
  // A zero vector has no direction to look along, and the answer is exactly the identity.
  EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(MathTest, SlerpAndRotateTowardsTurnAlongTheShorterArc) {
  const Quaternion from = Quaternion::identity();
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(from, to, 0.5f), Quaternion::Euler(0, 45, 0)),
              0, 1e-3f);
  EXPECT_EQ(Quaternion::Slerp(from, to, 2), Quaternion::Slerp(from, to, 1)) << "t is clamped";
  // Unclamped, t = 1.5 carries on past the target: 1.5 × 90 = 135 degrees.
  EXPECT_NEAR(Quaternion::Angle(Quaternion::SlerpUnclamped(from, to, 1.5f),
                                Quaternion::Euler(0, 135, 0)),
              0, 1e-3f);

  struct Case {
    float maxDegrees;
    float yaw;  // of the result
  };
  // The turn is the smaller of the limit and the 90 degrees between the rotations, so 500 stops at
  // 90 and 0 does not move.
  const Case cases[] = {{30, 30}, {90, 90}, {500, 90}, {0, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Quaternion::Angle(Quaternion::RotateTowards(from, to, c.maxDegrees),
                                  Quaternion::Euler(0, c.yaw, 0)),
                0, 1e-3f)
        << c.maxDegrees;
  }
}

TEST(MathTest, MoveTowardsAndLerpStopAtTheTargetUnlessUnclamped) {
  // The distance is 5, so a step of 2.5 covers half of it and gives (1.5, 2). A step of 9 would
  // overshoot and ends on the target.
  EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f), Vector2(1.5f, 2));
  EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 9), Vector2(3, 4));
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 2}, 5), Vector3(0, 0, 2));
  EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 0, 0}, 1.5f), Vector3(2, 0, 0));
  EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {2, 0, 0}, 1.5f), Vector3(3, 0, 0));
  // A negative t goes backwards from the start: 0 + (-0.5 × 2) = -1.
  EXPECT_EQ(Vector2::LerpUnclamped({0, 0}, {0, 2}, -0.5f), Vector2(0, -1));
}

}  // namespace
}  // namespace Engine::Testing
