// Component: a piece of behaviour attached to a scene object. The object owns its
// components; everyone else holds Ref<T>. A component has an enabled flag and lifecycle
// hooks that the engine calls in this order:
//
//   Awake         once, when the component first sits on an active object (at once when
//                 added to an active object; on first activation otherwise)
//   OnEnable      each time it becomes enabled on an active object (right after Awake)
//   Start         once, at the start of the first frame in which it is enabled and active
//   FixedUpdate   each fixed step of that frame (fixed steps run before the updates)
//   Update        every frame while enabled and active
//   LateUpdate    every frame, after every Update, routine and delayed call
//   OnDisable     each time it stops being enabled and active, and before OnDestroy
//   OnDestroy     once, when destroyed, if Awake ran
//   OnApplicationQuit  once when the frame loop quits, on every live component
//
// Within one hook pass components run in the order they were created. An exception escaping
// a hook is reported on the console and the pass goes on with the next component.
// Accessors named after an engine type are lower-case (`sceneObject()`, `transform()`) so the
// type names stay usable inside derived classes. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/owned_call.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace Engine {

class SceneObject;
class Transform;

namespace detail {
struct Lifecycle;
struct RoutineState;
}

class Component : public Object {
 public:
  ~Component() override;

  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;
  // The scene object's name.
  const std::string& Name() const override;
  bool CompareTag(std::string_view tag) const;

  bool Enabled() const { return enabled_; }
  // Calls OnEnable / OnDisable when the change makes the component (in)active.
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in the hierarchy.
  bool IsActiveAndEnabled() const;

  // Components on the same object, its children or its parents; defined in scene_object.h.
  template <typename T> Ref<T> GetComponent() const;
  template <typename T> std::vector<Ref<T>> GetComponents() const;
  template <typename T> Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <typename T> Ref<T> GetComponentInParent() const;

  // Starts a routine on this component: it runs at once to its first wait. On an inactive
  // object nothing starts: an error is logged and the handle is empty.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

  // Delayed calls: `call` runs once `delaySeconds` of scaled time have passed (at the
  // earliest in the next frame, after the updates), then every `repeatSeconds` for the
  // repeating form. They keep running while the component is disabled or its object
  // inactive, and end with the component. Names need not be unique. A call that reaches an
  // object other than this component holds it as its owner (OwnedCall), never by raw pointer.
  void Invoke(std::string name, float delaySeconds, std::function<void()> call);
  void Invoke(std::function<void()> call, float delaySeconds);
  void InvokeRepeating(std::string name, float delaySeconds, float repeatSeconds,
                       std::function<void()> call);
  // Cancels every pending call with that name, or all of this component's calls.
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;
  bool IsInvoking() const;

 protected:
  Component();

  // Marks this component as running code that may call out (to scripts, slots, events) for
  // the scope's lifetime. Meanwhile DestroyImmediate of the component, its object or an
  // ancestor waits for the end of the frame instead of freeing the running code's object.
  // Every hook runs inside one.
  class RunningScope {
   public:
    explicit RunningScope(Component& component) : component_(component) { ++component_.running_; }
    ~RunningScope() { --component_.running_; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

   private:
    Component& component_;
  };
  // Whether code of this component is running (a hook, a RunningScope); components that own
  // running code of their own (a script environment in a call) answer true for it too.
  virtual bool RunningCode() const { return running_ > 0; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The per-frame hooks do nothing here. A component whose class does not override one is
  // left out of that hook's pass from its first call on, and so is every later component of
  // that class from the start, so that a scene of many plain components (renderers,
  // colliders, cells) costs a frame only what its active code costs. An override must not
  // call these base versions.
  virtual void Update();
  virtual void LateUpdate();
  virtual void FixedUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  // UI components answer true: their object gets a RectTransform when they are added.
  virtual bool RequiresRectTransform() const { return false; }

  void DestroyNow() override;

 private:
  friend class SceneObject;
  friend class Transform;
  friend struct detail::Lifecycle;
  friend struct detail::RoutineState;

  SceneObject* owner_ = nullptr;
  std::size_t updateSlot_ = 0;  // position in the engine's creation-ordered list
  std::size_t hookSlots_[3] = {};  // positions in the engine's per-hook lists
  std::uint64_t startOrder_ = 0;   // place in the order Start runs in; 0 for transforms
  int running_ = 0;             // open RunningScopes
  int routines_ = 0;            // started routines not yet ended, so most stop no search
  bool invoked_ = false;        // made a delayed call once, so a destruction of one that never did searches none
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool destroying_ = false;
  bool isTransform_ = false;  // set by Transform: the same as a cast to it, at no search
  // The per-frame hooks this component's class leaves as the base's (kSkip* bits).
  unsigned char skippedHooks_ = 0;
};

}  // namespace Engine

// The template members above need SceneObject, which needs Transform; including these here
// keeps "engine/component.h" enough on its own.
#include "engine/transform.h"
