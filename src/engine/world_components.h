// Registers the engine's own components with the component registry so catalogs can
// author them. Each function is safe to call more than once.
#pragma once

namespace Engine {

// "Engine.BoxCollider", "Engine.Camera", "Engine.MeshRenderer", "Engine.SkinnedMeshRenderer",
// "Engine.LineRenderer", "Engine.Animation", "Engine.ParticleSystem", "Engine.NavMeshObstacle",
// "Engine.NavMeshAgent".
void RegisterWorldComponents();
// "Engine.Button" (interactable) and "Engine.Toggle" (isOn, interactable).
void RegisterUiBaseComponents();
// Both of the above.
void RegisterEngineComponents();

}  // namespace Engine
