// Stateless helpers of the battle, in the root namespace: XMath, the comparisons, angle
// conversions and random choices offered to scripts, and XOffsetFly, the arc of arcing
// bullets. Everything is static; instances carry nothing. Main thread only (the random
// helpers draw from the engine's global generator, never from a battle's streams).
#pragma once

#include "engine/rect_transform.h"
#include "engine/vector.h"

class XMath {
 public:
  // The float nearest to 0.0001 (9.9999997e-05).
  static constexpr float Epsilon = 0.0001f;
  static constexpr float Sqrt2 = 1.4142135f;
  static constexpr float Sqrt3 = 1.7320508f;
  static constexpr float PI = 3.1415927f;

  // Rectangles: minimum x, minimum y, width, height.
  using Rect = Engine::Rect;

  // a - b lies strictly within (-Epsilon, Epsilon).
  static bool RealEqual(float a, float b);
  // Each component difference does.
  static bool VectorEqual(Engine::Vector3 a, Engine::Vector3 b);
  static float AngleToRadian(float angle);
  static float RadianToAngle(float radians);
  // The arc cosine of the dot product of the normalized vectors; not clamped, so rounding
  // past 1 gives not-a-number.
  static float VectorRadian(Engine::Vector3 v1, Engine::Vector3 v2);
  static float VectorAngle(Engine::Vector3 v1, Engine::Vector3 v2);
  // Overlap with positive area; touching edges do not intersect.
  static bool Intersect(const Rect& area1, const Rect& area2);
  // Each component drawn from the engine's float range between the matching components.
  static Engine::Vector3 RandomRange(Engine::Vector3 v1, Engine::Vector3 v2);
  // Reseeds the engine's global generator with the game time in whole seconds, then draws an
  // integer in [0, maxprobability - 1) and tells whether it is below `probability`. A battle
  // draws from its own streams, which this leaves alone.
  static bool RandomTrigger(int probability, int maxprobability);
  // One of the two, each with chance one half.
  static Engine::Vector3 RandomChoose(Engine::Vector3 v1, Engine::Vector3 v2);
  static float RandomChoose(float v1, float v2);
};

class XOffsetFly {
 public:
  // (1 - t)^2 p0 + 2t(1 - t) p1 + t^2 p2 per component in single precision; t is not clamped.
  static Engine::Vector3 BezierFly(Engine::Vector3 p0, Engine::Vector3 p1, Engine::Vector3 p2,
                                   float timePercent);
};
