// How the battle makes and disposes of scene objects: clones of loaded templates; "release":
// give an object back to the asset loader when it made it, else destroy it; and "dispose":
// hand it to a SelfDestruct that removes it within the next frame. Main thread only.
#pragma once

#include "assets/addressable_manager.h"
#include "engine/object_node.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace Battle {

// The template a completed request delivered; throws std::runtime_error naming the key and
// the loader's error when the request failed.
const Engine::ObjectTemplate& RequireTemplate(const AddressableManager::TemplateHandle& handle);

// A new object built from `source` under `parent`, keeping the template's local placement.
Engine::Ref<Engine::SceneObject> CloneTemplate(const Engine::ObjectTemplate& source,
                                               Engine::Transform* parent);

// Releases a loader instance, destroys anything else; an empty or destroyed Ref is ignored.
void ReleaseObject(const Engine::Ref<Engine::SceneObject>& object);

// Adds a SelfDestruct with `lifetime` seconds to the object. An inactive object, whose
// SelfDestruct would never start, is released at once when the lifetime is 0. An empty or
// destroyed Ref is ignored.
void DisposeObject(const Engine::Ref<Engine::SceneObject>& object, float lifetime = 0);

}  // namespace Battle
