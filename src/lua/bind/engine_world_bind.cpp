// Cameras, renderers (with their materials) and colliders under "Engine", and the navigation
// components, which catalogs author and scripts do not see.
#include "engine/box_collider.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/navigation.h"
#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

using namespace Engine;

// Each ComponentClass chain takes the target as it comes. The guarded blocks hold what only one
// kind of target gets: the base classes need a non-null `target.L()`, and the navigation
// components need `IsRegistry()`.
void DeclareEngineWorld(ComponentTarget target) {
  // `aspect` goes through Property instead of Authored, which keeps it apart from the values a
  // catalog sets. The lambda behind `main` asks Camera::main() when it is called, so no camera is
  // captured at declaration time.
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
  // Class needs a Lua state, so a target without one skips Renderer. Both material pairs are bound
  // here once, and the three renderers below name Renderer as their base.
  if (lua_State* L = target.L()) {
    Class<Renderer>(L, "Engine.Renderer")
        .Base<Component>()
        .Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::SetSharedMaterial)
        .Property("material", &Renderer::material, &Renderer::SetMaterial)
        .Property("hasOwnMaterial", &Renderer::HasOwnMaterial);
  }
  // Catalogs author a renderer's shared material.
  ComponentClass<MeshRenderer>(target, "Engine.MeshRenderer")
      .Base<Renderer>()
      .AuthoredOnly("material", &Renderer::SetSharedMaterial);
  // As with MeshRenderer, the authored `material` ends in SetSharedMaterial, while the Lua
  // property of the same name on Renderer uses SetMaterial.
  ComponentClass<SkinnedMeshRenderer>(target, "Engine.SkinnedMeshRenderer")
      .Base<Renderer>()
      .AuthoredOnly("material", &Renderer::SetSharedMaterial);
  // SetPositions serves both the authored `positions` and the Lua method, so a change to it
  // reaches catalogs and scripts together.
  ComponentClass<LineRenderer>(target, "Engine.LineRenderer")
      .Base<Renderer>()
      .AuthoredOnly("material", &Renderer::SetSharedMaterial)
      .AuthoredProperty("positions", &LineRenderer::GetPositions, &LineRenderer::SetPositions)
      .Authored("startWidth", &LineRenderer::startWidth)
      .Authored("endWidth", &LineRenderer::endWidth)
      .Authored("startColor", &LineRenderer::startColor)
      .Authored("endColor", &LineRenderer::endColor)
      .Authored("useWorldSpace", &LineRenderer::useWorldSpace)
      .Property("positionCount", &LineRenderer::positionCount, &LineRenderer::SetpositionCount)
      .Method("GetPosition", &LineRenderer::GetPosition)
      .Method("SetPosition", &LineRenderer::SetPosition)
      .Method("GetPositions", &LineRenderer::GetPositions)
      .Method("SetPositions", &LineRenderer::SetPositions)
      .Method("GetWorldPosition", &LineRenderer::GetWorldPosition);
  // Skipped like Renderer when there is no Lua state; BoxCollider names it as its base.
  if (lua_State* L = target.L()) Class<Collider>(L, "Engine.Collider").Base<Component>();
  ComponentClass<BoxCollider>(target, "Engine.BoxCollider")
      .Base<Collider>()
      .Authored("center", &BoxCollider::center)
      .Authored("size", &BoxCollider::size);

  // Register is called on ComponentRegistry itself and is not given the target, so without this
  // test a pass over a Lua state would register both components too.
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
