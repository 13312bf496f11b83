// Graphic: base of the UI components that would draw (images, labels). Nothing is drawn:
// a graphic keeps its colour, its material (none: the default UI material), whether it takes
// pointer hits, and the mesh it would submit, and counts the rebuild requests so tests and
// viewers can read them. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/asset_types.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/vector.h"

namespace Engine {

// The vertices and triangles a graphic would submit.
class VertexHelper {
 public:
  void Clear() {
    positions_.clear();
    indices_.clear();
  }
  void AddVert(Vector3 position) { positions_.push_back(position); }
  void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
  std::size_t VertexCount() const { return positions_.size(); }
  std::size_t IndexCount() const { return indices_.size(); }
  const std::vector<Vector3>& Positions() const { return positions_; }

 private:
  std::vector<Vector3> positions_;
  std::vector<int> indices_;
};

class Graphic : public Component {
 public:
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool value) { raycastTarget_ = value; }
  Color GetColor() const { return color_; }
  void SetColor(Color color);
  const std::shared_ptr<const Material>& GetMaterial() const { return material_; }
  void SetMaterial(std::shared_ptr<const Material> material);

  // Notifications that layout, material or mesh are out of date. The base marks the
  // graphic for a rebuild and counts the request.
  virtual void SetLayoutDirty();
  virtual void SetMaterialDirty();
  virtual void SetVerticesDirty();
  void SetAllDirty();

  // Regenerates the mesh the way the UI would before drawing.
  void Rebuild();
  const VertexHelper& Mesh() const { return mesh_; }

  int LayoutRebuildRequests() const { return layoutRequests_; }
  int MaterialRebuildRequests() const { return materialRequests_; }
  int VerticesRebuildRequests() const { return verticesRequests_; }

 protected:
  // Fills the mesh; the base makes one quad over the rectangle.
  virtual void OnPopulateMesh(VertexHelper& mesh);
  // The rectangle of its RectTransform in local space (empty without one).
  Rect LocalRect() const;
  // Adds the two triangles covering `rect`.
  static void AddQuad(VertexHelper& mesh, const Rect& rect);
  bool RequiresRectTransform() const override { return true; }
  void OnEnable() override { SetAllDirty(); }
  // Stores `value` in `field`; false when it was already there (nothing to mark out of date).
  template <typename V>
  static bool Change(V& field, V value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
  }

 private:
  bool raycastTarget_ = true;
  Color color_ = Color::white();
  std::shared_ptr<const Material> material_;
  VertexHelper mesh_;
  int layoutRequests_ = 0;
  int materialRequests_ = 0;
  int verticesRequests_ = 0;
};

}  // namespace Engine
