// SingletonBehaviour<T>: base of the single-instance scene components (UpdateManager,
// CoroutineRunner, GameApp, the managers). The first T component to wake up becomes the
// instance: its object is renamed "<full type name> (Singleton)" and survives scene changes.
// A later T wakes up as a duplicate: it logs "<name> (Singleton) already exists" at Warn and
// its whole scene object is destroyed. Once the instance has been destroyed, Instance()
// answers none (with a Warn line) until the engine starts a fresh world.
//
// Derived types put their start-up in OnAwake(); Awake is taken. Main thread only.
#pragma once

#include <string>

#include "base/event.h"
#include "core/log.h"
#include "core/type_name.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"

namespace Korvel {

template <typename T>
class SingletonBehaviour : public Engine::Component {
 public:
  // The live instance: found in the loaded scenes or created on a new scene object when
  // there is none. Empty, with a Warn line, once the registered instance was destroyed.
  static Engine::Ref<T> Instance();

  // Whether this component is the registered instance (false for a duplicate).
  bool IsSingletonInstance() const { return State().instance.Handle() == Handle(); }

 protected:
  SingletonBehaviour() = default;
  ~SingletonBehaviour() override;

  // Called once, when this component becomes the registered instance.
  virtual void OnAwake() {}

  void Awake() final;

 private:
  struct Registry {
    Engine::Ref<T> instance;
    bool destroyed = false;  // the registered instance is gone; stays set for this world
    Registry() {
      Engine::Runtime::WorldReset.Add([] {
        Registry& state = State();
        state.instance.Reset();
        state.destroyed = false;
      });
    }
  };
  static Registry& State() {
    static Registry registry;
    return registry;
  }
};

template <typename T>
Engine::Ref<T> SingletonBehaviour<T>::Instance() {
  Registry& state = State();
  if (state.destroyed) {
    Log::Warnf("[Singleton] Instance '{0}' already destroyed. Returning null.", FullTypeName<T>());
    return {};
  }
  if (!state.instance) state.instance = Engine::SceneManager::FindObjectOfType<T>();
  if (!state.instance) {
    auto created = Engine::SceneObject::Create()->template AddComponent<T>();
    // Inside a construction scope Awake waits; claim the place now so this call can answer.
    if (!state.instance) state.instance = created;
  }
  return state.instance;
}

template <typename T>
void SingletonBehaviour<T>::Awake() {
  Registry& state = State();
  if (state.instance && state.instance.Handle() != Handle()) {
    Log::Warnf("{0} (Singleton) already exists", FullTypeName<T>());
    // The duplicate never enables: it is gone at the end of the frame.
    SetEnabled(false);
    Engine::Object::Destroy(&sceneObject());
    return;
  }
  state.instance = Engine::Ref<T>(static_cast<T*>(this));
  sceneObject().SetName(FullTypeName<T>() + " (Singleton)");
  OnAwake();
  Engine::SceneManager::DontDestroyOnLoad(sceneObject());
}

template <typename T>
SingletonBehaviour<T>::~SingletonBehaviour() {
  Registry& state = State();
  if (state.instance.Handle() == Handle()) {
    state.instance.Reset();
    state.destroyed = true;
  }
}

}  // namespace Korvel
