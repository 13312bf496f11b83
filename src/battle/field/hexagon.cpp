#include "battle/field/hexagon.h"

#include "engine/scene_object.h"

namespace Battle {

void Hexagon::Start() {
  Render = GetComponent<Engine::MeshRenderer>();
  ApplyRender();
}

void Hexagon::ShowRender(bool render) {
  IsRender = render;
  if (Render) ApplyRender();
}

void Hexagon::ApplyRender() {
  if (Engine::MeshRenderer* own = Render.Get()) own->SetEnabled(IsRender);
  if (Engine::Transform* outline = transform().Find("fs")) {
    if (auto renderer = outline->sceneObject().GetComponent<Engine::MeshRenderer>()) {
      renderer->SetEnabled(IsRender);
    }
  }
}

float Hexagon::ComputeHValue(const Hexagon& hex) const {
  return Engine::Vector3::Distance(transform().Position(), hex.transform().Position());
}

}  // namespace Battle
