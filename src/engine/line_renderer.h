// LineRenderer: a line through a list of points, as a viewer would draw it: the points, the
// width at the start and at the end, the colour at each end, and whether the points are in
// world space or in the object's own space. It is shown while enabled. Nothing draws. Main
// thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/color.h"
#include "engine/mesh_renderer.h"
#include "engine/vector.h"

namespace Engine {

class LineRenderer : public Renderer {
 public:
  float startWidth = 1;
  float endWidth = 1;
  Color startColor = Color::white();
  Color endColor = Color::white();
  // Points are world positions; otherwise positions in this object's own space.
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Keeps the first points and adds zero points at the end; throws std::invalid_argument
  // below 0.
  void SetpositionCount(int count);
  // Throw std::out_of_range for an index outside 0 .. positionCount - 1.
  Vector3 GetPosition(int index) const;
  void SetPosition(int index, Vector3 position);
  const std::vector<Vector3>& GetPositions() const { return positions_; }
  // Replaces every point; the count follows.
  void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
  // The point in world space, whichever space the points are kept in.
  Vector3 GetWorldPosition(int index) const;

 private:
  std::size_t CheckedIndex(int index) const;

  std::vector<Vector3> positions_;
};

}  // namespace Engine
