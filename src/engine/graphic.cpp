#include "engine/graphic.h"

#include "engine/rect_transform.h"

namespace Engine {

void Graphic::SetColor(Color color) {
  if (color_ == color) return;
  color_ = color;
  SetVerticesDirty();
}

void Graphic::SetLayoutDirty() { ++layoutRequests_; }
void Graphic::SetMaterialDirty() { ++materialRequests_; }
void Graphic::SetVerticesDirty() { ++verticesRequests_; }

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

void Graphic::Rebuild() { OnPopulateMesh(mesh_); }

void Graphic::OnPopulateMesh(VertexHelper& mesh) {
  mesh.Clear();
  Rect rect;
  if (const auto* rectTransform = dynamic_cast<const RectTransform*>(&transform())) {
    rect = rectTransform->GetRect();
  }
  mesh.AddVert({rect.x, rect.y, 0});
  mesh.AddVert({rect.x, rect.y + rect.height, 0});
  mesh.AddVert({rect.x + rect.width, rect.y + rect.height, 0});
  mesh.AddVert({rect.x + rect.width, rect.y, 0});
  mesh.AddTriangle(0, 1, 2);
  mesh.AddTriangle(2, 3, 0);
}

}  // namespace Engine
