/*
 * Normalizes vectors, steps them towards a target, measures angles and writes text forms; a test
 * before each division by a length gives very short or equal inputs a fixed result.
 */
#include "engine/vector.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

namespace Engine {
namespace {
// Vectors no longer than this normalize to zero, as their direction is mostly rounding noise.
constexpr float kEpsilon = 1e-5f;
}

Vector2 Vector2::Normalized() const {
  const float length = Magnitude();
  return length > kEpsilon ? *this / length : zero();
}

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
  const Vector2 delta = target - current;
  const float distance = delta.Magnitude();
  // From (0, 0) to (3, 4) by 2, the distance is 5 and the result (1.2, 1.6). The test for 0
  // matters when maxDistance is negative: it prevents 0 / 0.
  if (distance <= maxDistance || distance == 0) return target;
  return current + delta / distance * maxDistance;
}

Vector3 Vector3::Normalized() const {
  const float length = Magnitude();
  return length > kEpsilon ? *this / length : zero();
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  const Vector3 delta = target - current;
  const float distance = delta.Magnitude();
  if (distance <= maxDistance || distance == 0) return target;
  return current + delta / distance * maxDistance;
}

float Vector3::Angle(Vector3 from, Vector3 to) {
  const float denominator = std::sqrt(from.SqrMagnitude() * to.SqrMagnitude());
  if (denominator < 1e-15f) return 0;
  // Rounding can push the quotient of parallel vectors just past 1, where acos returns NaN.
  const float cosine = std::clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
  return std::acos(cosine) * 180.0f / std::numbers::pi_v<float>;
}

std::string ToText(Vector2 value) {
  std::string text = "(";
  text += Korvel::Join(", ", value.x, value.y);
  text += ")";
  return text;
}

std::string ToString(Vector2 value) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f)", static_cast<double>(value.x),
                static_cast<double>(value.y));
  return text;
}

std::string ToText(Vector3 value) {
  std::string text = "(";
  text += Korvel::Join(", ", value.x, value.y, value.z);
  text += ")";
  return text;
}

}  // namespace Engine
