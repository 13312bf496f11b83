// Rotations as unit quaternions. Euler angles are in degrees and apply Z, then X, then Y
// (roll, pitch, yaw), the order scene transforms use. Text form "(x, y, z, w)".
#pragma once

#include <string>

#include "engine/vector.h"

namespace Engine {

struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
  static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // The rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be;
  // identity for a zero forward.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
  static Quaternion Inverse(Quaternion q);
  static Quaternion Normalize(Quaternion q);
  // Spherical interpolation along the shorter arc, with t clamped to [0, 1].
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  // The same without clamping t.
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  // Turns `from` towards `to` by at most `maxDegrees`, never past it; a negative limit turns
  // away.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  static constexpr float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // The angle in degrees between two rotations, in [0, 180].
  static float Angle(Quaternion a, Quaternion b);

  // Euler angles in degrees, each in [0, 360).
  Vector3 EulerAngles() const;

  Quaternion operator*(Quaternion o) const;
  Vector3 operator*(Vector3 v) const;
  constexpr bool operator==(const Quaternion&) const = default;
};

std::string ToText(Quaternion value);

}  // namespace Engine

namespace Korvel {
using Engine::ToText;
}  // namespace Korvel
