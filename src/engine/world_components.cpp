#include "engine/world_components.h"

#include "engine/animation.h"
#include "engine/box_collider.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/line_renderer.h"
#include "engine/mesh_renderer.h"
#include "engine/navigation.h"
#include "engine/particle_system.h"
#include "engine/toggle.h"

namespace Engine {

void RegisterWorldComponents() {
  ComponentRegistry::Register<BoxCollider>("Engine.BoxCollider")
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
  ComponentRegistry::Register<Camera>("Engine.Camera")
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("pixelWidth", &Camera::pixelWidth)
      .Field("pixelHeight", &Camera::pixelHeight)
      .Field("depth", &Camera::depth);
  ComponentRegistry::Register<MeshRenderer>("Engine.MeshRenderer")
      .Property("material", &Renderer::SetSharedMaterial);
  ComponentRegistry::Register<SkinnedMeshRenderer>("Engine.SkinnedMeshRenderer")
      .Property("material", &Renderer::SetSharedMaterial);
  ComponentRegistry::Register<LineRenderer>("Engine.LineRenderer")
      .Property("material", &Renderer::SetSharedMaterial)
      .Property("positions", &LineRenderer::SetPositions)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("startColor", &LineRenderer::startColor)
      .Field("endColor", &LineRenderer::endColor)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
  ComponentRegistry::Register<Animation>("Engine.Animation")
      .Property("clip", &Animation::SetClip)
      .Property("clips", &Animation::SetClips)
      .Property("wrapMode", &Animation::SetwrapMode)
      .Field("playAutomatically", &Animation::playAutomatically);
  ComponentRegistry::Register<ParticleSystem>("Engine.ParticleSystem")
      .Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startDelay", &ParticleSystem::startDelay)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("simulationSpeed", &ParticleSystem::simulationSpeed);
  ComponentRegistry::Register<NavMeshObstacle>("Engine.NavMeshObstacle")
      .Field("center", &NavMeshObstacle::center)
      .Field("size", &NavMeshObstacle::size)
      .Field("carving", &NavMeshObstacle::carving);
  ComponentRegistry::Register<NavMeshAgent>("Engine.NavMeshAgent")
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("speed", &NavMeshAgent::speed);
}

void RegisterUiBaseComponents() {
  ComponentRegistry::Register<Button>("Engine.Button")
      .Property("interactable", &Button::SetInteractable);
  // An authored value is the starting state, not a change: no listener hears it.
  ComponentRegistry::Register<Toggle>("Engine.Toggle")
      .Property("isOn", &Toggle::SetIsOnWithoutNotify)
      .Property("interactable", &Toggle::SetInteractable);
}

void RegisterEngineComponents() {
  RegisterWorldComponents();
  RegisterUiBaseComponents();
}

}  // namespace Engine
