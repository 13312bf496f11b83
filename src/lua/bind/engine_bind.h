// The engine's own types as catalogs and scripts see them. The engine knows nothing of Lua;
// the declarations of its types live here, beside the bridge, each feeding the component
// registry and the Lua classes alike. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel::LuaBind {

// Registers the engine's authorable components with its component registry:
// "Engine.Camera" (orthographic, orthographicSize, fieldOfView, nearClipPlane, farClipPlane,
// pixelWidth, pixelHeight, depth), "Engine.MeshRenderer" and "Engine.SkinnedMeshRenderer"
// (material), "Engine.LineRenderer" (material, positions, startWidth, endWidth, startColor,
// endColor, useWorldSpace), "Engine.BoxCollider" (center, size), "Engine.NavMeshObstacle"
// (center, size, carving), "Engine.NavMeshAgent" (radius, height, speed), "Engine.AudioSource"
// (clip, volume, loop), "Engine.Animation" (clip, clips, wrapMode, playAutomatically),
// "Engine.ParticleSystem" (duration, loop, playOnAwake, startDelay, startLifetime,
// simulationSpeed), and the UI: "Engine.RectTransform", "Engine.Canvas",
// "Engine.GraphicRaycaster", "Engine.CanvasGroup", "Engine.Image", "Engine.Text",
// "Engine.RichText", "Engine.Button", "Engine.Toggle", "Engine.ToggleGroup", "Engine.Slider",
// "Engine.InputField", "Engine.RichInputField", "Engine.Dropdown", "Engine.ScrollRect",
// "Engine.Animator" and "Engine.RecyclingList" (their fields: docs/assets.md). Safe to call
// more than once.
void RegisterEngineComponents();
// Declares every Engine.* class in `L`: values, scene objects and components, cameras and
// colliders, widgets, services, the pointer and the UI event system, assets, audio, animation,
// particles and tweens. The system's own bindings build on these.
void BindEngine(lua_State* L);

}  // namespace Korvel::LuaBind
