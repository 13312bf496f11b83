/*
 * Builds, combines and interpolates rotations stored as x, y, z, w, where w is the cosine of half
 * the angle. Euler angles are composed from three single-axis rotations, look directions pass
 * through a basis matrix, and RotateTowards rests on Angle and SlerpUnclamped. Rotating a vector
 * and reading Euler angles presume a unit quaternion. A zero axis, direction or quaternion gives
 * the identity where it would otherwise mean dividing by zero.
 */
#include "engine/quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {
namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / std::numbers::pi_v<float>;

// Maps into 0 up to but not including 360. fmod keeps the sign, so -90 becomes 270; a tiny
// negative such as -1e-9 rounds to exactly 360 when shifted, which the last test turns into 0.
float Wrap360(float degrees) {
  float wrapped = std::fmod(degrees, 360.0f);
  if (wrapped < 0) wrapped += 360.0f;
  if (wrapped >= 360.0f) wrapped = 0;
  return wrapped;
}

// Expects perpendicular unit vectors. Each branch first solves for a component that is not near
// zero, since `s` is four times that component and divides the others. A half turn about y has
// trace -1 and m11 = 1, so the third branch gets s = 4 and yields (0, 1, 0, 0).
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
  // Columns of the rotation matrix are the basis vectors.
  const float m00 = right.x, m01 = up.x, m02 = forward.x;
  const float m10 = right.y, m11 = up.y, m12 = forward.y;
  const float m20 = right.z, m21 = up.z, m22 = forward.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(q);
}

}  // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const Quaternion qx = AngleAxis(xDegrees, Vector3::right());
  const Quaternion qy = AngleAxis(yDegrees, Vector3::up());
  const Quaternion qz = AngleAxis(zDegrees, Vector3::forward());
  // The rightmost factor acts first: z, then x, then y. EulerAngles relies on this order.
  return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  const Vector3 unit = axis.Normalized();
  if (unit == Vector3::zero()) return identity();
  const float half = degrees * kDegreesToRadians * 0.5f;
  const float s = std::sin(half);
  // 90 degrees about y has a half angle of 45 and gives about (0, 0.707, 0, 0.707).
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.Normalized();
  if (f == Vector3::zero()) return identity();
  // The operand order matters: up (0, 1, 0) with forward (0, 0, 1) gives right (1, 0, 0); swapped,
  // it would point left.
  Vector3 r = Vector3::Cross(up, f).Normalized();
  // The substitute axis must not be parallel to `f` either, hence the 0.9 test: f = (0, 1, 0) uses
  // the x axis and gives r = (0, 0, 1).
  if (r == Vector3::zero()) {
    // Forward is parallel to up: any perpendicular right will do.
    r = Vector3::Cross(std::fabs(f.y) < 0.9f ? Vector3::up() : Vector3::right(), f).Normalized();
  }
  const Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::Inverse(Quaternion q) {
  // Dividing by the squared length makes this a true inverse for other lengths too: (0, 0, 0, 2)
  // gives w = 0.5.
  const float n = Dot(q, q);
  if (n <= 0) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(Quaternion q) {
  const float n = std::sqrt(Dot(q, q));
  if (n < 1e-12f) return identity();
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float cosine = Dot(a, b);
  // A quaternion and its negation are the same rotation; flipping `b` takes the shorter way round.
  if (cosine < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosine = -cosine;
  }
  // Nearly equal rotations would divide by a sine close to zero, so they are blended linearly and
  // rescaled.
  if (cosine > 0.9995f) {
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                      a.w + (b.w - a.w) * t});
  }
  const float angle = std::acos(cosine);
  const float sa = std::sin((1 - t) * angle) / std::sin(angle);
  const float sb = std::sin(t * angle) / std::sin(angle);
  return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float angle = Angle(from, to);
  // Avoids dividing by zero below.
  if (angle == 0) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3. The cap prevents overshoot; a negative
  // limit turns away from `to`.
  return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos out
  // of its domain. Below about 0.16 degrees the angle counts as 0.
  const float cosine = std::min(std::fabs(Dot(a, b)), 1.0f);
  return cosine > 1.0f - 1e-6f ? 0.0f : std::acos(cosine) * 2.0f * kRadiansToDegrees;
}

Vector3 Quaternion::EulerAngles() const {
  // This element of the rotation matrix is minus the sine of the pitch; the clamp absorbs rounding
  // before asin.
  const float m12 = 2 * (y * z - w * x);
  const float pitch = std::asin(std::clamp(-m12, -1.0f, 1.0f));
  float yaw;
  float roll;
  if (std::fabs(m12) < 0.9999f) {
    yaw = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
    roll = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
  } else {
    // Looking straight up or down: fold the roll into the yaw.
    yaw = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
    // Near vertical, yaw and roll turn about the same axis, so only their combination can be
    // recovered.
    roll = 0;
  }
  return {Wrap360(pitch * kRadiansToDegrees), Wrap360(yaw * kRadiansToDegrees),
          Wrap360(roll * kRadiansToDegrees)};
}

Quaternion Quaternion::operator*(Quaternion o) const {
  // Not commutative: the product applies `o` first, then this rotation.
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(Vector3 v) const {
  const Vector3 u{x, y, z};
  // Gives the same result as q * v * inverse(q) for a unit q, with fewer multiplications. For 90
  // degrees about y and v = (0, 0, 1), `t` is (1.414, 0, 0) and the sum is (1, 0, 0).
  const Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

std::string ToText(Quaternion value) {
  std::string text = "(";
  text += Korvel::Join(", ", value.x, value.y, value.z, value.w);
  text += ")";
  return text;
}

}  // namespace Engine
