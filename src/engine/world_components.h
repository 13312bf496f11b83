// Registers the engine's own components with the component registry so catalogs can
// author them. Each function is safe to call more than once.
#pragma once

namespace Engine {

// "Engine.BoxCollider", "Engine.Camera", "Engine.MeshRenderer", "Engine.NavMeshObstacle",
// "Engine.NavMeshAgent".
void RegisterWorldComponents();
// The UI pieces: "Engine.RectTransform", "Engine.Canvas", "Engine.GraphicRaycaster",
// "Engine.CanvasGroup", "Engine.Image", "Engine.Text", "Engine.RichText", "Engine.Button",
// "Engine.Toggle", "Engine.ToggleGroup", "Engine.Slider", "Engine.InputField",
// "Engine.RichInputField", "Engine.Dropdown", "Engine.ScrollRect", "Engine.Animator",
// "Engine.RecyclingList".
void RegisterUiBaseComponents();
// Both of the above.
void RegisterEngineComponents();

}  // namespace Engine
