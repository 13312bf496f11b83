// Two- and three-component float vectors, the engine's positions, directions and sizes.
// Plain values; text forms are "(x, y)" and "(x, y, z)" with each component in the system's
// float text form.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.h"

namespace Engine {

struct Vector2 {
  float x = 0;
  float y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }

  float Magnitude() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  // The unit vector in the same direction; zero for a (near-)zero vector.
  Vector2 Normalized() const;

  static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  // Interpolates with t clamped to [0, 1].
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
  // Interpolates without clamping: t outside [0, 1] extrapolates.
  static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  // Moves `current` towards `target` by at most `maxDistance`, never past it.
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistance);

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector2&) const = default;
};

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const;
  constexpr Vector2 xy() const { return {x, y}; }

  static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f)); }
  // Interpolates without clamping: t outside [0, 1] extrapolates.
  static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // `direction` mirrored off the plane whose normal is `normal` (a unit vector).
  static constexpr Vector3 Reflect(Vector3 direction, Vector3 normal) {
    return direction - normal * (2 * Dot(normal, direction));
  }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  // Moves `current` towards `target` by at most `maxDistance`, never past it.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance);
  // The angle in degrees between two directions, in [0, 180].
  static float Angle(Vector3 from, Vector3 to);

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr bool operator==(const Vector3&) const = default;
};

constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

std::string ToText(Vector2 value);
std::string ToText(Vector3 value);
// The engine's display text of a vector: every coordinate with one decimal, "(1.0, 2.5)".
std::string ToString(Vector2 value);

}  // namespace Engine

// Found by Korvel::Format through argument lookup; also callable as Korvel::ToText.
namespace Korvel {
using Engine::ToText;
}  // namespace Korvel
