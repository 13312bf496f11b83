/*
 * Computes the battle's small vector, angle, rectangle and chance calculations, along with the
 * curve of arcing bullets. The functions keep no state of their own; those that draw random
 * numbers advance the engine's shared generator, so the order of calls affects later draws.
 */
#include "battle/units/xmath.h"

#include <cmath>
#include <cstdint>

#include "engine/random.h"
#include "engine/time.h"

bool XMath::RealEqual(float a, float b) {
  // Both comparisons are strict, so a not-a-number difference makes the values unequal.
  const float difference = a - b;
  return difference > -Epsilon && difference < Epsilon;
}

bool XMath::VectorEqual(Engine::Vector3 a, Engine::Vector3 b) {
  return RealEqual(a.x, b.x) && RealEqual(a.y, b.y) && RealEqual(a.z, b.z);
}

float XMath::AngleToRadian(float angle) { return angle * PI / 180.0f; }

float XMath::RadianToAngle(float radians) { return radians * 180.0f / PI; }

float XMath::VectorRadian(Engine::Vector3 v1, Engine::Vector3 v2) {
  return std::acos(Engine::Vector3::Dot(v1.Normalized(), v2.Normalized()));
}

float XMath::VectorAngle(Engine::Vector3 v1, Engine::Vector3 v2) { return VectorRadian(v1, v2) * 180.0f / PI; }

bool XMath::Intersect(const Rect& area1, const Rect& area2) {
  // With x 0 and width 10 against x 10, the test 10 >= 0 + 10 holds, so the rectangles do not
  // intersect.
  if (area1.x >= area2.x + area2.width || area2.x >= area1.x + area1.width) return false;
  if (area1.y >= area2.y + area2.height || area2.y >= area1.y + area1.height) return false;
  return true;
}

Engine::Vector3 XMath::RandomRange(Engine::Vector3 v1, Engine::Vector3 v2) {
  // Separate statements fix the order of the draws as x, y, z.
  const float x = Engine::Random::Range(v1.x, v2.x);
  const float y = Engine::Random::Range(v1.y, v2.y);
  const float z = Engine::Random::Range(v1.z, v2.z);
  return {x, y, z};
}

bool XMath::RandomTrigger(int probability, int maxprobability) {
  Engine::Random::InitState(static_cast<std::uint32_t>(static_cast<std::int64_t>(Engine::Time::ScaledTime())));
  return Engine::Random::Range(0, maxprobability - 1) < probability;
}

Engine::Vector3 XMath::RandomChoose(Engine::Vector3 v1, Engine::Vector3 v2) {
  // The integer range leaves out its upper bound, so the draw is 0 or 1.
  return Engine::Random::Range(0, 2) == 0 ? v1 : v2;
}

float XMath::RandomChoose(float v1, float v2) { return Engine::Random::Range(0, 2) == 0 ? v1 : v2; }

Engine::Vector3 XOffsetFly::BezierFly(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 p2, float timePercent) {
  // At t = 0.5 the weights are 0.25, 0.5 and 0.25; they add up to 1 for any t, so t = 0 gives p0
  // and t = 1 gives p2.
  const float t = timePercent;
  const float u = 1.0f - t;
  const float a = u * u;
  const float b = 2.0f * t * u;
  const float c = t * t;
  return {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y, a * p0.z + b * p1.z + c * p2.z};
}
