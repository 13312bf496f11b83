/*
 * Turns property changes into counted rebuild requests and builds the default quad mesh. Setters
 * go through Change first, so storing an equal value counts nothing. The mesh stays as it was
 * until Rebuild runs OnPopulateMesh, which a subclass may replace.
 */
#include "engine/graphic.h"

#include "engine/rect_transform.h"

namespace Engine {

void Graphic::SetColor(Color color) {
  if (Change(color_, color)) SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<const Material> material) {
  if (Change(material_, std::move(material))) SetMaterialDirty();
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
  AddQuad(mesh, LocalRect());
}

Rect Graphic::LocalRect() const {
  if (const auto* rectTransform = dynamic_cast<const RectTransform*>(&transform())) {
    return rectTransform->GetRect();
  }
  return {};
}

void Graphic::AddQuad(VertexHelper& mesh, const Rect& rect) {
  // Indices start after the vertices already present, so several quads can share a mesh: with 4
  // vertices there, the triangles are 4, 5, 6 and 6, 7, 4.
  const int first = static_cast<int>(mesh.VertexCount());
  mesh.AddVert({rect.x, rect.y, 0});
  mesh.AddVert({rect.x, rect.y + rect.height, 0});
  mesh.AddVert({rect.x + rect.width, rect.y + rect.height, 0});
  mesh.AddVert({rect.x + rect.width, rect.y, 0});
  mesh.AddTriangle(first, first + 1, first + 2);
  mesh.AddTriangle(first + 2, first + 3, first);
}

}  // namespace Engine
