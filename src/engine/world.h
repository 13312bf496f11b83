// Engine-internal: the state of the running world that the frame loop, the object model,
// routines and delayed calls share, and the lifecycle rules that act on it. Not for use
// outside src/engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/async_operation.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace Engine::detail {

enum class FramePhase {
  Idle, Start, Fixed, Update, DelayedCalls, Routines, Animation, LateUpdate, EndOfFrame, Destruction
};

struct Clock {
  double scaledTime = 0;
  double unscaledTime = 0;
  double fixedTime = 0;
  double fixedAccumulator = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  std::int64_t frameCount = 0;
  bool inFixedStep = false;
};

struct DelayedCall {
  std::uint64_t id = 0;
  Ref<Component> owner;
  std::string name;
  double due = 0;
  double repeat = 0;  // > 0: the call repeats at this interval
  std::int64_t frame = 0;
  std::function<void()> call;
  bool cancelled = false;
};

struct PendingDestroy {
  ObjectHandle handle;
  double due = 0;
};

// A scene unload whose operation completes once the scene is gone.
struct PendingUnload {
  Ref<Scene> scene;
  std::int64_t requestFrame = 0;
  std::shared_ptr<AsyncOperation> operation;
};

struct RoutineState {
  Routine routine;
  Ref<Component> owner;
  RoutineStatus status = RoutineStatus::Waiting;
  bool running = false;  // inside resume() right now
  bool ended = false;    // Done, Stopped or Failed

  Routine::Handle Top() const { return routine.handle_; }
  // Ends the routine with `status`; the frame is released at once unless it is running.
  void End(RoutineStatus endStatus);
  void ReleaseFrame() { routine.Reset(); }
};

struct World {
  Clock clock;
  FramePhase phase = FramePhase::Idle;
  std::vector<std::unique_ptr<SceneObject>> objects;
  std::vector<std::unique_ptr<Scene>> scenes;  // loaded and unloading, in load order
  Scene* active = nullptr;
  Scene* survivors = nullptr;
  Scene* creationTarget = nullptr;  // while a scene is being populated
  // Components in creation order; an entry left is nullptr until Compact closes the gaps
  // from the first one on. Passes skip the gaps, so Compact waits until they make up a good
  // share of the list: closing them every frame would rewrite the slots of every component
  // made after the oldest one that went.
  struct ComponentList {
    std::vector<Component*> entries;
    std::size_t firstGap = static_cast<std::size_t>(-1);
    std::size_t gaps = 0;
    std::uint64_t lastOrder = 0;  // the latest start order ever listed (hook lists)

    void Leave(std::size_t slot) {
      entries[slot] = nullptr;
      firstGap = std::min(firstGap, slot);
      ++gaps;
    }
  };
  ComponentList components;  // every component but transforms
  // Per per-frame hook (Lifecycle::kHook*), the started components that may define it, in
  // the order they were added; those found to keep the base's hook leave it. A pass walks
  // only its own list.
  ComponentList hookLists[3];
  // Per class (by its type_info), the hooks found to be the base's (Lifecycle::kSkip* bits):
  // new components of the class stay out of those passes.
  std::unordered_map<const std::type_info*, unsigned char> skippedByClass;
  // Components waiting for Start are those not yet started; Start runs in the order they
  // were added. Only an OnEnable can make one ready, so the start phase looks only at those
  // that had one since it last looked.
  struct StartEntry {
    std::uint64_t order = 0;
    Ref<Component> component;
  };
  std::uint64_t startOrders = 0;  // components given a start order so far
  std::vector<StartEntry> startReady;  // for the next start phase, in no particular order
  // While the start phase runs: what it has still to look at, as a heap by order (an OnEnable
  // in a Start adds to it when the phase has yet to reach that component), the order of the
  // component starting now, and the last order given when the phase began.
  std::vector<StartEntry> startHeap;
  // What the start phase found ready when it began, sorted by order; it is mostly in order
  // already, so the phase merges it with the heap instead of heaping it all.
  std::vector<StartEntry> startRun;
  bool startPhaseRunning = false;
  std::uint64_t startAt = 0;
  std::uint64_t startEnd = 0;
  std::vector<PendingDestroy> pendingDestroy;
  std::vector<std::shared_ptr<RoutineState>> routines;
  bool routineGaps = false;
  // End-of-frame waits begun since the end-of-frame pass last ran, and those it left waiting:
  // with neither, that pass has nothing to resume and is skipped.
  std::uint64_t endOfFrameWaitsMade = 0;
  std::size_t endOfFrameWaitsLeft = 0;
  std::vector<DelayedCall> delayedCalls;
  std::uint64_t lastCallId = 0;
  int constructionDepth = 0;
  std::vector<Ref<Component>> constructionQueue;
  std::vector<Ref<Component>> constructionSpare;  // an empty list, kept for its capacity
  std::vector<PendingDestroy> destructionSpare;   // likewise
  std::vector<std::vector<SceneObject*>> treeSpares;  // likewise, for DestroyObjectNow
  std::vector<PendingUnload> pendingUnloads;
};

// The one world, made at the first call. Asked many times a frame, so the made world is
// reached through a plain pointer.
World& MakeWorld();
extern World* madeWorld;
inline World& GetWorld() { return madeWorld != nullptr ? *madeWorld : MakeWorld(); }

struct Lifecycle {
  // Brings a component's Awake / OnEnable / OnDisable state in line with its flags; queued
  // while a ConstructionScope is open.
  static void Refresh(Component& component);
  // Recomputes "active in hierarchy" below `object` and refreshes every component there.
  static void RefreshTree(SceneObject& object);
  static void SetActiveInHierarchy(SceneObject& object, bool active);
  // Calls one hook, reporting an exception on the console instead of letting it escape.
  static void Call(Component& component, void (Component::*hook)(), const char* hookName);
  // The same, for the per-frame passes to take in.
  [[gnu::always_inline]] static inline void CallInline(Component& component, void (Component::*hook)(),
                                                       const char* hookName);
  // Whether freeing `object` now would free code that is running: a hook or a script call of
  // a component in it (for a scene object, in its tree; for a scene, in any of its trees).
  static bool RunningCodeIn(Object& object);
  static bool RunningCodeInTree(SceneObject& object);
  static void ReportException(const char* where, const std::string& objectName);
  // Runs `call` as code of `component` (inside its RunningScope, so it is not freed under the
  // call), reporting an exception as "<where> of '<name>' failed: …" instead of letting it
  // escape. For the engine's own calls out to handlers and receivers.
  static void CallOut(Component& component, const char* where, const std::function<void()>& call);

  static void DestroyObjectNow(SceneObject& object);
  static void DestroyComponentNow(Component& component);
  static void StopRoutinesOf(const Component& component);
  static void CancelCallsOf(const Component& component);

  // One frame, in the order Runtime documents.
  static void RunFrame(float deltaTime);
  // Frame phases.
  static void RunStarts();
  // Gives a new component its place in the order Start runs in.
  static void AddToStartOrder(Component& component);
  // Bits of Component::skippedHooks_: the hook is the base's, so its pass leaves it out.
  static constexpr unsigned char kSkipUpdate = 1;
  static constexpr unsigned char kSkipLateUpdate = 2;
  static constexpr unsigned char kSkipFixedUpdate = 4;
  // Indices of World::hookLists and Component::hookSlots_.
  static constexpr std::size_t kHookUpdate = 0;
  static constexpr std::size_t kHookLateUpdate = 1;
  static constexpr std::size_t kHookFixedUpdate = 2;
  static constexpr std::size_t kHookCount = 3;
  static constexpr unsigned char kSkipBits[kHookCount] = {kSkipUpdate, kSkipLateUpdate, kSkipFixedUpdate};
  // Adds a new component to the creation-ordered list.
  static void List(Component& component);
  // Adds a component that starts now to the hook lists its class may need, at its place in
  // the order components were added.
  static void ListHooks(Component& component);
  // Takes a component out of every list (its entries become nullptr until Compact).
  static void Unlist(Component& component);
  // One per-frame pass; the hook is a template argument so that each pass calls it directly.
  template <void (Component::*Hook)()>
  static void RunPass(const char* hookName, unsigned char skipBit, std::size_t list);
  static void RunDelayedCalls();
  static void RunRoutines(bool endOfFrame);
  static void Resume(RoutineState& state, Routine::Handle innermost);
  static void RunDestruction();
  static void Compact();
  static void CallQuit();

  // Destroys every scene and object now (hooks run) and resets the clocks and lists.
  static void ResetWorld();

  // Makes room for `more` components on `object`, which is about to get them.
  static void ReserveComponents(SceneObject& object, std::size_t more) {
    object.components_.reserve(object.components_.size() + more);
  }
  static void AddToScene(SceneObject& object, Scene& scene);
  // A new active object with only a transform, as the last child of `parent` in its scene:
  // inside a ConstructionScope, the same as SceneObject::Create then SetParent(parent, false)
  // without the passage through the roots. Throws std::invalid_argument when `parent` is
  // being destroyed.
  static Ref<SceneObject> CreateChild(std::string name, Transform& parent);
  static void RemoveFromRoots(SceneObject& object);
  static void MoveTreeToScene(SceneObject& object, Scene& scene);
};

}  // namespace Engine::detail
