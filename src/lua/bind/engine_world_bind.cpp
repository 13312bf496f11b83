// Cameras, renderers and colliders under "Engine".


#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/mesh_renderer.h"
#include "lua/bind/class.h"

namespace Korvel::LuaBind {

using namespace Engine;

void BindEngineWorld(lua_State* L) {
  Class<Camera>(L, "Engine.Camera")
      .Base<Component>()
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("pixelWidth", &Camera::pixelWidth)
      .Field("pixelHeight", &Camera::pixelHeight)
      .Field("depth", &Camera::depth)
      .Property("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .StaticProperty("main", [] { return Camera::main(); });
  Class<Renderer>(L, "Engine.Renderer").Base<Component>();
  Class<MeshRenderer>(L, "Engine.MeshRenderer").Base<Renderer>();
  Class<Collider>(L, "Engine.Collider").Base<Component>();
  Class<BoxCollider>(L, "Engine.BoxCollider")
      .Base<Collider>()
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
}

}  // namespace Korvel::LuaBind
