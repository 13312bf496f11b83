// Cameras, renderers and colliders under "Engine", and the navigation components, which
// catalogs author and scripts do not see.
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/mesh_renderer.h"
#include "engine/navigation.h"
#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

using namespace Engine;

void DeclareEngineWorld(ComponentTarget target) {
  ComponentClass<Camera>(target, "Engine.Camera")
      .Base<Component>()
      .Authored("orthographic", &Camera::orthographic)
      .Authored("orthographicSize", &Camera::orthographicSize)
      .Authored("fieldOfView", &Camera::fieldOfView)
      .Authored("nearClipPlane", &Camera::nearClipPlane)
      .Authored("farClipPlane", &Camera::farClipPlane)
      .Authored("pixelWidth", &Camera::pixelWidth)
      .Authored("pixelHeight", &Camera::pixelHeight)
      .Authored("depth", &Camera::depth)
      .Property("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .StaticProperty("main", [] { return Camera::main(); });
  if (lua_State* L = target.L()) Class<Renderer>(L, "Engine.Renderer").Base<Component>();
  ComponentClass<MeshRenderer>(target, "Engine.MeshRenderer")
      .Base<Renderer>()
      .AuthoredOnly("material", &MeshRenderer::material);
  if (lua_State* L = target.L()) Class<Collider>(L, "Engine.Collider").Base<Component>();
  ComponentClass<BoxCollider>(target, "Engine.BoxCollider")
      .Base<Collider>()
      .Authored("center", &BoxCollider::center)
      .Authored("size", &BoxCollider::size);

  if (target.IsRegistry()) {
    ComponentRegistry::Register<NavMeshObstacle>("Engine.NavMeshObstacle")
        .Field("center", &NavMeshObstacle::center)
        .Field("size", &NavMeshObstacle::size)
        .Field("carving", &NavMeshObstacle::carving);
    ComponentRegistry::Register<NavMeshAgent>("Engine.NavMeshAgent")
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("speed", &NavMeshAgent::speed);
  }
}

}  // namespace Korvel::LuaBind
