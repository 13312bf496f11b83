// How the battle field makes and disposes of scene objects: clones of loaded templates, and
// "release": give an object back to the asset loader when it made it, else destroy it.
// Main thread only.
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

}  // namespace Battle
