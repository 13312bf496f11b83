// An RGBA colour with float channels, normally in [0, 1]. Text form "RGBA(r, g, b, a)".
#pragma once

#include <string>

namespace Engine {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  // Interpolates each channel with t clamped to [0, 1].
  static Color Lerp(Color from, Color to, float t);
  // From 8-bit channels, e.g. FromBytes(255, 128, 0).
  static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr bool operator==(const Color&) const = default;
};

std::string ToText(Color value);

}  // namespace Engine

namespace Korvel {
using Engine::ToText;
}  // namespace Korvel
