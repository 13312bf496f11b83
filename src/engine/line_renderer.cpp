/*
 * Keeps a line's points in a vector and checks every count and index before use, so a bad one
 * throws and leaves the points unchanged.
 */
#include "engine/line_renderer.h"

#include <stdexcept>

#include "base/text.h"

namespace Engine {

void LineRenderer::SetpositionCount(int count) {
  if (count < 0) {
    throw std::invalid_argument(Korvel::Format("a line cannot have {0} points", count));
  }
  positions_.resize(static_cast<std::size_t>(count));
}

std::size_t LineRenderer::CheckedIndex(int index) const {
  // Tested while still signed, since -1 cast to size_t would become a huge index; with 3 points, 0
  // to 2 pass and 3 throws.
  if (index < 0 || index >= positionCount()) {
    throw std::out_of_range(Korvel::Format("point {0} is outside the line's {1} points", index,
                                           positionCount()));
  }
  return static_cast<std::size_t>(index);
}

Vector3 LineRenderer::GetPosition(int index) const { return positions_[CheckedIndex(index)]; }

void LineRenderer::SetPosition(int index, Vector3 position) {
  positions_[CheckedIndex(index)] = position;
}

Vector3 LineRenderer::GetWorldPosition(int index) const {
  const Vector3 point = GetPosition(index);
  return useWorldSpace ? point : transform().TransformPoint(point);
}

}  // namespace Engine
