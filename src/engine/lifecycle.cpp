// The lifecycle rules and frame phases that act on the world's objects.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "base/text.h"
#include "engine/animator.h"
#include "engine/asset_loader.h"
#include "engine/console.h"
#include "engine/frame_animation.h"
#include "engine/event_system.h"
#include "engine/scene_manager.h"
#include "engine/web_request.h"
#include "engine/world.h"

namespace Engine::detail {
namespace {

// Absorbs float rounding in accumulated clocks (0.033 added a hundred times).
constexpr double kTimeEpsilon = 1e-5;
// Absorbs float rounding when the fixed step divides the frame time.
constexpr double kFixedEpsilon = 1e-7;

// Parents come before their children in `out`. DestroyObjectNow depends on that order: it walks
// the list backwards to free children first.
void CollectTree(SceneObject& object, std::vector<SceneObject*>& out) {
  out.push_back(&object);
  for (Transform* child : object.transform().Children()) CollectTree(child->sceneObject(), out);
}

// Tells whether a waiting routine may go on in this pass. The two passes share no work:
// end-of-frame waits finish only when `endOfFrame` is true, the other kinds only when it is false
// and in a later frame than `wait.frame`.
bool WaitIsOver(const RoutineWait& wait, bool endOfFrame, const Clock& clock) {
  using Kind = RoutineWait::Kind;
  if (wait.kind == Kind::EndOfFrame) {
    // With `wait.frame` 10, a wait begun before the end-of-frame pass is over at the end of frame
    // 10; one begun inside that pass holds until the end of frame 11.
    return endOfFrame && (clock.frameCount > wait.frame || !wait.beganAtEndOfFrame);
  }
  if (endOfFrame || clock.frameCount <= wait.frame) return false;
  switch (wait.kind) {
    case Kind::None:
    case Kind::NextFrame: return true;
    case Kind::ScaledSeconds: return clock.scaledTime + kTimeEpsilon >= wait.until;
    case Kind::RealSeconds: return clock.unscaledTime + kTimeEpsilon >= wait.until;
    // An empty condition counts as met. A condition is foreign code and may throw; RunRoutines
    // catches that.
    case Kind::Condition: return !wait.condition || wait.condition();
    case Kind::EndOfFrame: break;
  }
  return false;
}

// Orders a heap of start entries with the earliest on top.
bool LaterStart(const World::StartEntry& a, const World::StartEntry& b) { return a.order > b.order; }

}  // namespace

// Null until MakeWorld first runs, then the address of the one world.
World* madeWorld = nullptr;

World& MakeWorld() {
  static World world;
  madeWorld = &world;
  return world;
}

// Ending twice is harmless: `ended` is set first, so code that re-enters while the frame is
// released returns at once. A frame that is still executing must not be destroyed, so a running
// routine keeps it and Resume releases it afterwards. The state itself stays listed until Compact.
void RoutineState::End(RoutineStatus endStatus) {
  if (ended) return;
  ended = true;
  status = endStatus;
  // Keeps the owner's count in step, which StopRoutinesOf uses to return early.
  if (Component* component = owner.Get()) --component->routines_;
  if (!running) ReleaseFrame();
  GetWorld().routineGaps = true;
}

// Call it only from inside a catch block: the bare `throw` below picks up the exception being
// handled, and with none in flight it would terminate the program.
void Lifecycle::ReportException(const char* where, const std::string& objectName) {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
  }
  Console::Error(Korvel::Format("{0} of '{1}' failed: {2}", where, objectName, what));
}

// Runs one hook and logs what it throws, so a failing component does not cut short the pass that
// called it. The handle is taken beforehand because the hook may destroy the component; its name
// is read afterwards only if the handle still resolves.
void Lifecycle::CallInline(Component& component, void (Component::*hook)(), const char* hookName) {
  const ObjectHandle handle = component.Handle();
  try {
    const Component::RunningScope running(component);
    (component.*hook)();
  } catch (...) {
    const Object* alive = ObjectTable::Resolve(handle);
    ReportException(hookName, alive ? component.Name() : std::string("(destroyed)"));
  }
}

void Lifecycle::Call(Component& component, void (Component::*hook)(), const char* hookName) {
  CallInline(component, hook, hookName);
}

void Lifecycle::CallOut(Component& component, const char* where, const std::function<void()>& call) {
  const ObjectHandle handle = component.Handle();
  // Copied before the call, unlike in CallInline, so a report carries the name the component had
  // when the call began.
  const std::string name = component.Name();
  try {
    const Component::RunningScope running(component);
    call();
  } catch (...) {
    ReportException(where, ObjectTable::Resolve(handle) ? name : std::string("(destroyed)"));
  }
}

bool Lifecycle::RunningCodeInTree(SceneObject& object) {
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    if (object.ComponentAt(i).RunningCode()) return true;
  }
  for (Transform* child : object.transform().Children()) {
    if (RunningCodeInTree(child->sceneObject())) return true;
  }
  return false;
}

bool Lifecycle::RunningCodeIn(Object& object) {
  if (auto* component = dynamic_cast<Component*>(&object)) {
    // A transform stands for its whole scene object and everything below it, so the question
    // covers that tree, not just the one component.
    if (dynamic_cast<Transform*>(component)) return RunningCodeInTree(component->sceneObject());
    return component->RunningCode();
  }
  if (auto* sceneObject = dynamic_cast<SceneObject*>(&object)) return RunningCodeInTree(*sceneObject);
  if (auto* scene = dynamic_cast<Scene*>(&object)) {
    for (SceneObject* root : scene->roots_) {
      if (RunningCodeInTree(*root)) return true;
    }
  }
  return false;
}

// Brings a component in line with its flags: Awake once, when its object is first active, then
// OnEnable or OnDisable whenever the wanted state differs from the last one announced. Each flag
// is set before its hook runs, so a hook that leads back here does not get called a second time.
void Lifecycle::Refresh(Component& component) {
  World& world = GetWorld();
  if (component.destroying_) return;
  // While anything is under construction no hook runs; the component is queued instead. Being
  // queued twice does no harm, since a refresh acts only on a difference.
  if (world.constructionDepth > 0) {
    world.constructionQueue.emplace_back(&component);
    return;
  }
  const Ref<Component> self(&component);
  SceneObject& object = *component.owner_;
  if (object.activeInHierarchy_ && !component.awoken_) {
    component.awoken_ = true;
    CallInline(component, &Component::Awake, "Awake");
    // Awake may have destroyed the component, and then neither it nor its object may be touched.
    if (!self || component.destroying_) return;
  }
  // Worked out after Awake, which may itself have changed the enabled or active state.
  const bool wanted = component.awoken_ && component.enabled_ && object.activeInHierarchy_;
  if (wanted && !component.enableCalled_) {
    component.enableCalled_ = true;
    // Order 0 means AddToStartOrder has not numbered this component. One that has started is not
    // queued again when re-enabled. One switched off and on before its Start can be queued twice;
    // RunStarts drops the second entry.
    if (!component.started_ && component.startOrder_ != 0) {
      World::StartEntry entry{component.startOrder_, Ref<Component>(&component)};
      // The start phase now running has yet to reach this component: it starts in this one.
      if (world.startPhaseRunning && entry.order > world.startAt && entry.order <= world.startEnd) {
        world.startHeap.push_back(entry);
        std::push_heap(world.startHeap.begin(), world.startHeap.end(), LaterStart);
      } else {
        world.startReady.push_back(entry);
      }
    }
    CallInline(component, &Component::OnEnable, "OnEnable");
  } else if (!wanted && component.enableCalled_) {
    component.enableCalled_ = false;
    CallInline(component, &Component::OnDisable, "OnDisable");
  }
}

namespace {

// Recomputes the active state from `object` downwards, parents before children. Hooks run along
// the way, so the component count is read afresh at each step and the walk stops once `self` is
// gone. Routines are stopped only on the change from active to inactive.
void RefreshTreeUnder(SceneObject& object, bool parentActive) {
  const Ref<SceneObject> self(&object);
  const bool was = object.ActiveInHierarchy();
  const bool now = parentActive && object.ActiveSelf();
  Lifecycle::SetActiveInHierarchy(object, now);
  for (std::size_t i = 0; i < object.ComponentCount() && self; ++i) {
    Component& component = object.ComponentAt(i);
    if (was && !now) Lifecycle::StopRoutinesOf(component);
    Lifecycle::Refresh(component);
  }
  if (!self) return;
  const auto children = object.transform().Children();
  for (Transform* child : children) {
    const Ref<Transform> alive(child);
    if (alive && self) RefreshTreeUnder(child->sceneObject(), object.ActiveInHierarchy());
  }
}

}  // namespace

void Lifecycle::SetActiveInHierarchy(SceneObject& object, bool active) {
  object.activeInHierarchy_ = active;
}

// A root counts as having an active parent, so its own switch alone decides. Under an inactive
// parent the whole tree comes out inactive, whatever the children's own switches say.
void Lifecycle::RefreshTree(SceneObject& object) {
  const Transform* parent = object.transform().Parent();
  RefreshTreeUnder(object, parent ? parent->sceneObject().ActiveInHierarchy() : true);
}

// Ends the unfinished routines this component owns. The count that End lowers gives the cheapest
// way out, before the list is looked at.
void Lifecycle::StopRoutinesOf(const Component& component) {
  if (component.routines_ <= 0) return;
  const auto handle = component.Handle();
  const auto owned = [&handle](const auto& state) { return !state->ended && state->owner.Handle() == handle; };
  // Most components run no routine: look before copying.
  const auto& all = GetWorld().routines;
  if (std::none_of(all.begin(), all.end(), owned)) return;
  // Copy: ending a routine can release a frame whose destructors start or stop others.
  const auto routines = all;
  for (const auto& state : routines) {
    // Tested again here, because ending an earlier routine may already have ended this one.
    if (owned(state)) state->End(RoutineStatus::Stopped);
  }
}

// Only marks the calls. RunDelayedCalls may be walking the list by index at this moment, so the
// entries are erased at the end of that pass.
void Lifecycle::CancelCallsOf(const Component& component) {
  // Most components never make a delayed call: look only when this one did.
  if (!component.invoked_) return;
  const auto handle = component.Handle();
  for (auto& call : GetWorld().delayedCalls) {
    if (call.owner.Handle() == handle) call.cancelled = true;
  }
}

// Destroys an object with everything below it in fixed stages: mark the whole tree, run every due
// OnDisable, then OnDestroy, stop routines and calls, unlink the root, free the objects. Each
// stage covers the whole tree before the next begins, so a hook can still reach its neighbours in
// memory.
void Lifecycle::DestroyObjectNow(SceneObject& root) {
  if (root.destroying_) return;
  if (!SceneObject::Destroying.Empty()) {
    try {
      SceneObject::Destroying.Invoke(root);
    } catch (...) {
      ReportException("Destroying", root.Name());
    }
    if (root.destroying_) return;
  }
  World& world = GetWorld();
  // A list kept from an earlier destruction; hooks below may destroy more objects at once,
  // and those take lists of their own.
  std::vector<SceneObject*> tree;
  if (!world.treeSpares.empty()) {
    tree = std::move(world.treeSpares.back());
    world.treeSpares.pop_back();
  }
  CollectTree(root, tree);
  // Marking comes before the first hook. A hook that destroys another part of this tree then finds
  // it marked and returns, which keeps the pointers in `tree` valid, and CreateChild refuses to
  // add to it.
  for (SceneObject* object : tree) {
    object->destroying_ = true;
    ObjectAccess::MarkDestroyRequested(*object);
    for (auto& component : object->components_) {
      component->destroying_ = true;
      ObjectAccess::MarkDestroyRequested(*component);
    }
  }
  for (SceneObject* object : tree) {
    // Indexed, with the size read each time, because a hook may add to this list and would
    // invalidate iterators.
    for (std::size_t i = 0; i < object->components_.size(); ++i) {
      Component& component = *object->components_[i];
      if (component.enableCalled_) {
        component.enableCalled_ = false;
        Call(component, &Component::OnDisable, "OnDisable");
      }
    }
  }
  for (SceneObject* object : tree) {
    for (std::size_t i = 0; i < object->components_.size(); ++i) {
      Component& component = *object->components_[i];
      // A component that never awoke gets no OnDestroy, so the hook can count on Awake having been
      // called.
      if (component.awoken_) Call(component, &Component::OnDestroy, "OnDestroy");
    }
  }
  // Done after the hooks, so that routines and delayed calls they start are caught too.
  for (SceneObject* object : tree) {
    for (auto& component : object->components_) {
      StopRoutinesOf(*component);
      CancelCallsOf(*component);
    }
  }
  // Only the root needs unlinking; the links further down disappear with the tree.
  if (Transform* parent = root.transform_->parent_) {
    parent->RemoveChild(*root.transform_);
    root.transform_->parent_ = nullptr;
  } else {
    RemoveFromRoots(root);
  }
  // Children first, so no freed parent is ever reachable from a live child.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    SceneObject* object = *it;
    for (auto& component : object->components_) Unlist(*component);
    const std::size_t slot = object->poolSlot_;
    // Removes by swapping with the last entry: with five objects and slot 1, the object from slot
    // 4 moves to slot 1 and its `poolSlot_` is rewritten. The order of the pool therefore means
    // nothing.
    if (slot < world.objects.size() && world.objects[slot].get() == object) {
      std::unique_ptr<SceneObject> owned = std::move(world.objects[slot]);
      if (slot + 1 != world.objects.size()) {
        world.objects[slot] = std::move(world.objects.back());
        world.objects[slot]->poolSlot_ = slot;
      }
      world.objects.pop_back();
      // Freed only once the pool is whole again, so code run by the destructors finds no empty
      // slot.
      owned.reset();
    }
  }
  tree.clear();
  world.treeSpares.push_back(std::move(tree));
}

// The stages of DestroyObjectNow for a single component. A transform is refused while its object
// lives on, since the object and its children are reached through it.
void Lifecycle::DestroyComponentNow(Component& component) {
  if (component.destroying_) return;
  SceneObject& object = *component.owner_;
  if (component.isTransform_ && !object.destroying_) {
    Console::Error(Korvel::Format(
        "The transform of '{0}' cannot be destroyed on its own; destroy the scene object instead",
        object.Name()));
    return;
  }
  component.destroying_ = true;
  ObjectAccess::MarkDestroyRequested(component);
  if (component.enableCalled_) {
    component.enableCalled_ = false;
    Call(component, &Component::OnDisable, "OnDisable");
  }
  if (component.awoken_) Call(component, &Component::OnDestroy, "OnDestroy");
  StopRoutinesOf(component);
  CancelCallsOf(component);
  // The pass lists hold plain pointers, so the component must leave them before it is freed.
  Unlist(component);
  auto& list = object.components_;
  // Searched for only now, because the hooks above may have changed the list. It is moved out
  // before the erase, so its destructor runs when the list no longer holds it.
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const auto& owned) { return owned.get() == &component; });
  if (found != list.end()) {
    std::unique_ptr<Component> owned = std::move(*found);
    list.erase(found);
    owned.reset();
  }
}

// Counts from 1, which leaves 0 to mean "no place in the order".
void Lifecycle::AddToStartOrder(Component& component) {
  component.startOrder_ = ++GetWorld().startOrders;
}

// Calls Start on the components made ready since the last run, lowest order first, by merging the
// sorted `run` with the heap that Refresh fills meanwhile. Say `run` holds 3 and 7 and the Start
// of 3 enables 5: 5 lies after `startAt` and within `startEnd`, goes to the heap and starts before
// 7.
void Lifecycle::RunStarts() {
  World& world = GetWorld();
  world.phase = FramePhase::Start;
  if (world.startReady.empty()) return;
  // Components that an OnEnable in a Start makes ready wait for the next frame, unless this
  // phase has still to reach them (those go to the heap); those made during the phase wait too.
  std::vector<World::StartEntry>& run = world.startRun;
  std::vector<World::StartEntry>& heap = world.startHeap;
  // The swap leaves `startReady` empty to collect entries for the next frame while this batch
  // runs.
  run.swap(world.startReady);
  const auto earlier = [](const World::StartEntry& a, const World::StartEntry& b) { return a.order < b.order; };
  if (!std::is_sorted(run.begin(), run.end(), earlier)) std::sort(run.begin(), run.end(), earlier);
  // Fixes the highest number that may still join this phase; components made from here on are
  // numbered above it.
  world.startEnd = world.startOrders;
  world.startAt = 0;
  world.startPhaseRunning = true;
  std::size_t next = 0;
  while (next < run.size() || !heap.empty()) {
    World::StartEntry entry;
    if (!heap.empty() && (next == run.size() || heap.front().order < run[next].order)) {
      std::pop_heap(heap.begin(), heap.end(), LaterStart);
      entry = heap.back();
      heap.pop_back();
    } else {
      entry = run[next++];
    }
    world.startAt = entry.order;
    Component* component = entry.component.Get();
    if (!component || component->started_ || component->destroying_) continue;
    // An entry dropped here is not lost for good: switching the component on again makes Refresh
    // queue a new one.
    if (!component->awoken_ || !component->IsActiveAndEnabled()) continue;
    component->started_ = true;
    // Listed before Start, since Start may destroy the component and the pointer must not be used
    // afterwards. The passes later in this same frame already reach it.
    ListHooks(*component);
    CallInline(*component, &Component::Start, "Start");
  }
  run.clear();
  world.startPhaseRunning = false;
}

void Lifecycle::List(Component& component) {
  World& world = GetWorld();
  component.updateSlot_ = world.components.entries.size();
  world.components.entries.push_back(&component);
  // The largest value means "in no list"; LeaveList rejects it as past the end.
  for (std::size_t& slot : component.hookSlots_) slot = static_cast<std::size_t>(-1);
}

// Enters a starting component in the hook lists, each kept in start order. Lists whose hook its
// class is known to lack are passed over, so RunPass spends nothing on it there.
void Lifecycle::ListHooks(Component& component) {
  World& world = GetWorld();
  const auto known = world.skippedByClass.find(&typeid(component));
  const unsigned char skipped = known == world.skippedByClass.end() ? 0 : known->second;
  const std::uint64_t order = component.startOrder_;
  for (std::size_t list = 0; list < kHookCount; ++list) {
    if ((skipped & kSkipBits[list]) != 0) continue;
    World::ComponentList& hooks = world.hookLists[list];
    // The usual case: later than everything listed so far, so it goes at the end and no slot has
    // to move.
    if (order > hooks.lastOrder) {
      hooks.lastOrder = order;
      component.hookSlots_[list] = hooks.entries.size();
      hooks.entries.push_back(&component);
      continue;
    }
    // Started after components made later than it: its place is further in.
    std::size_t at = hooks.entries.size();
    while (at > 0 && (hooks.entries[at - 1] == nullptr || hooks.entries[at - 1]->startOrder_ > order)) --at;
    // With orders 2, 5, 9 listed, a component of order 4 goes in at index 1. The search also steps
    // back over gaps, so it ends right behind the last live entry of lower order.
    hooks.entries.insert(hooks.entries.begin() + static_cast<std::ptrdiff_t>(at), &component);
    // Everything from the insertion point on has shifted by one, so the stored slots are rewritten
    // to match.
    for (std::size_t i = at; i < hooks.entries.size(); ++i) {
      if (Component* listed = hooks.entries[i]) listed->hookSlots_[list] = i;
    }
    // The first gap shifts as well if it lay at or behind the insertion point; the largest value,
    // meaning no gap, must stay as it is.
    if (hooks.firstGap != static_cast<std::size_t>(-1) && hooks.firstGap >= at) ++hooks.firstGap;
  }
}

namespace {

// Checks that the slot really holds this component, so an unset slot cannot remove another one's
// entry.
void LeaveList(World::ComponentList& list, std::size_t slot, const Component& component) {
  if (slot < list.entries.size() && list.entries[slot] == &component) list.Leave(slot);
}

// Closes the gaps from the first one on, once they are an eighth of the list (or the list's
// tail, which costs nothing to drop); `slotOf` gives a component's slot field.
template <typename SlotOf>
void CloseGaps(World::ComponentList& list, SlotOf slotOf) {
  // Taken when there is no gap too, since the marker for that exceeds any size.
  if (list.firstGap >= list.entries.size()) {
    list.firstGap = static_cast<std::size_t>(-1);
    list.gaps = 0;
    return;
  }
  const std::size_t tail = list.entries.size() - list.firstGap;
  // With 80 entries, a first gap at 10 and 5 gaps, 5 * 8 is below 80 and the list stays as it is;
  // at 10 gaps it is closed up. When the gaps equal the tail, nothing live follows the first gap.
  if (list.gaps < tail && list.gaps * 8 < list.entries.size()) return;
  const auto first = list.entries.begin() + static_cast<std::ptrdiff_t>(list.firstGap);
  list.entries.erase(std::remove(first, list.entries.end(), nullptr), list.entries.end());
  // Entries before the first gap did not move, so their slots are still right.
  for (std::size_t i = list.firstGap; i < list.entries.size(); ++i) slotOf(*list.entries[i]) = i;
  list.firstGap = static_cast<std::size_t>(-1);
  list.gaps = 0;
}

// Takes every component of exactly that class out of a hook list: the class keeps the base's
// hook, so those that have not yet met the pass (disabled ones, say) need not either.
void LeaveAllOfClass(World::ComponentList& list, const std::type_info& type) {
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    // Compares the exact class: one derived from it stays listed, as it may have the hook.
    if (const Component* component = list.entries[i]; component && typeid(*component) == type) list.Leave(i);
  }
}

}  // namespace

// Leaves gaps instead of erasing, so a pass that is walking a list by index neither skips nor
// repeats a component. Compact closes them later.
void Lifecycle::Unlist(Component& component) {
  World& world = GetWorld();
  LeaveList(world.components, component.updateSlot_, component);
  for (std::size_t list = 0; list < kHookCount; ++list) {
    LeaveList(world.hookLists[list], component.hookSlots_[list], component);
  }
}

template <void (Component::*Hook)()>
void Lifecycle::RunPass(const char* hookName, unsigned char skipBit, std::size_t list) {
  World::ComponentList& hooks = GetWorld().hookLists[list];
  // Fixed at the start: entries appended while the pass runs wait for the next one.
  const std::size_t count = hooks.entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* component = hooks.entries[i];
    // Asked just before each call, because a hook earlier in the same pass may have disabled or
    // destroyed this component.
    if (!component || !component->started_ || !component->enabled_ || component->destroying_ ||
        !component->owner_->activeInHierarchy_) {
      continue;
    }
    CallInline(*component, Hook, hookName);
    // The base's hook marks the class as having none: later passes leave it out. An entry
    // still holding the component shows that it outlived its hook.
    if (hooks.entries[i] == component && (component->skippedHooks_ & skipBit) != 0) {
      hooks.Leave(i);
      unsigned char& known = GetWorld().skippedByClass[&typeid(*component)];
      // Clearing out the whole class scans the full list, so it is done just once per class and
      // hook; ListHooks keeps later instances out.
      if ((known & skipBit) == 0) {
        known |= skipBit;
        LeaveAllOfClass(hooks, typeid(*component));
      }
    }
  }
}

// Runs the delayed calls that are due, each at most once a frame. Calls added meanwhile lie beyond
// `count` and wait, and cancelled ones are erased only after the loop, so the indices hold.
void Lifecycle::RunDelayedCalls() {
  World& world = GetWorld();
  world.phase = FramePhase::DelayedCalls;
  const Clock& clock = world.clock;
  const std::size_t count = world.delayedCalls.size();
  for (std::size_t i = 0; i < count; ++i) {
    DelayedCall& call = world.delayedCalls[i];
    if (call.cancelled || call.frame >= clock.frameCount) continue;
    if (call.due > clock.scaledTime + kTimeEpsilon) continue;
    Component* owner = call.owner.Get();
    if (!owner || owner->destroying_) {
      call.cancelled = true;
      continue;
    }
    // The list may grow while the call runs, so nothing refers into it afterwards.
    std::function<void()> function = call.call;
    if (call.repeat > 0) {
      // Counted from the old due time, not from now, so lateness does not add up: due at 1.0, run
      // at 1.2, repeat 0.5 gives 1.5. The entry is updated before the function runs, so the
      // function can still cancel its own repeats.
      call.due += call.repeat;
      call.frame = clock.frameCount;
    } else {
      call.cancelled = true;
    }
    // Taken beforehand, as the function may destroy its owner.
    const std::string name = owner->Name();
    try {
      function();
    } catch (...) {
      ReportException("Delayed call", name);
    }
  }
  std::erase_if(world.delayedCalls, [](const DelayedCall& call) { return call.cancelled; });
}

// Resumes a routine at its innermost frame and then settles its state. While `running` is set, End
// leaves the frame alone, because the code in it is still executing.
void Lifecycle::Resume(RoutineState& state, Routine::Handle innermost) {
  const std::string ownerName = state.owner ? state.owner->Name() : std::string();
  state.running = true;
  state.status = RoutineStatus::Running;
  innermost.resume();
  state.running = false;
  // The routine was ended while it ran, perhaps by destroying its own owner. End has already set
  // the status, so only the frame is left to release.
  if (state.ended) {
    state.ReleaseFrame();
    return;
  }
  Routine::Handle top = state.Top();
  if (top.done()) {
    if (auto error = top.promise().exception) {
      try {
        std::rethrow_exception(error);
      } catch (...) {
        ReportException("Routine", ownerName);
      }
      state.End(RoutineStatus::Failed);
    } else {
      state.End(RoutineStatus::Done);
    }
    return;
  }
  state.status = RoutineStatus::Waiting;
}

// Resumes each routine whose wait is over, at most once per pass. Routines appended during the
// walk lie beyond `count` and are first looked at in a later pass.
void Lifecycle::RunRoutines(bool endOfFrame) {
  World& world = GetWorld();
  world.phase = endOfFrame ? FramePhase::EndOfFrame : FramePhase::Routines;
  if (endOfFrame) {
    // Only end-of-frame waits end here; the other checks of the walk (an owner gone) are
    // made at once by the owner's destruction and again by the next routine pass.
    if (world.endOfFrameWaitsMade == 0 && world.endOfFrameWaitsLeft == 0) return;
    // Reset before the walk, which counts afresh the waits that are still open, so the shortcut
    // above does not skip them next time.
    world.endOfFrameWaitsMade = 0;
    world.endOfFrameWaitsLeft = 0;
  }
  const std::size_t count = world.routines.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Only Compact and a world reset take states out of the list; a routine that runs holds
    // its own state below.
    RoutineState* state = world.routines[i].get();
    if (state->ended) continue;
    const Component* owner = state->owner.Get();
    if (!owner || owner->destroying_) {
      state->End(RoutineStatus::Stopped);
      continue;
    }
    // A routine may be waiting on a child, which may have one of its own; the deepest one holds
    // the wait that counts and is the one to resume.
    Routine::Handle innermost = state->Top();
    while (innermost.promise().child) innermost = innermost.promise().child;
    bool over;
    try {
      over = WaitIsOver(innermost.promise().wait, endOfFrame, world.clock);
    } catch (...) {
      ReportException("Routine wait", owner->Name());
      // A condition that throws ends its routine, or it would fail again every frame.
      state->End(RoutineStatus::Failed);
      continue;
    }
    if (!over) {
      if (endOfFrame && innermost.promise().wait.kind == RoutineWait::Kind::EndOfFrame) ++world.endOfFrameWaitsLeft;
      continue;
    }
    // Cleared before resuming, since the routine may set its next wait as it runs.
    innermost.promise().wait = {};
    // Keeps the state alive while its routine runs, even if the list grows and moves its entries.
    const std::shared_ptr<RoutineState> running = world.routines[i];
    Resume(*running, innermost);
  }
}

// Destroys what has come due, in the order requested. Requests are handles, so an object asked for
// twice, or already gone, no longer resolves and is passed over. What is still pending after the
// last round waits for the next frame.
void Lifecycle::RunDestruction() {
  World& world = GetWorld();
  world.phase = FramePhase::Destruction;
  // Destruction hooks may destroy more; a bound keeps a hook that always does from hanging.
  std::vector<PendingDestroy> due = std::move(world.destructionSpare);
  for (int round = 0; round < 64; ++round) {
    // The due ones move out in order; the later ones close up in order.
    due.clear();
    auto& pendingList = world.pendingDestroy;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pendingList.size(); ++i) {
      if (pendingList[i].due <= world.clock.scaledTime + kTimeEpsilon) {
        due.push_back(pendingList[i]);
      } else {
        pendingList[kept++] = pendingList[i];
      }
    }
    // The list is complete again before any hook runs, so new requests can simply be appended.
    pendingList.resize(kept);
    if (due.empty()) break;
    for (const auto& pending : due) {
      if (Object* object = ObjectTable::Resolve(pending.handle)) {
        ObjectAccess::MarkDestroyRequested(*object);
        ObjectAccess::DestroyNow(*object);
      }
    }
  }
  due.clear();
  world.destructionSpare = std::move(due);
}

// Advances the world by one frame. The clock moves first, so every phase sees the same time;
// Starts come before the passes, so a component has started by its first Update; destruction
// follows the last hooks; and Compact comes at the end, when no pass is walking the lists.
void Lifecycle::RunFrame(float deltaTime) {
  auto& world = GetWorld();
  auto& clock = world.clock;
  // A negative step counts as none and a long stall as `maximumDeltaTime`, which also limits how
  // many fixed steps one frame must catch up on.
  const float unscaled = std::clamp(deltaTime, 0.0f, clock.maximumDeltaTime);
  ++clock.frameCount;
  clock.unscaledDeltaTime = unscaled;
  clock.deltaTime = unscaled * clock.timeScale;
  clock.unscaledTime += unscaled;
  clock.scaledTime += clock.deltaTime;

  SceneManager::CompleteUnloads();
  AssetLoader::UpdateAll();
  WebRequest::PollAll();
  Lifecycle::RunStarts();
  EventSystem::ProcessFrame();

  world.phase = FramePhase::Fixed;
  clock.fixedAccumulator += clock.deltaTime;
  // With a fixed step of 0.02 and 0.05 accumulated, this runs twice and carries 0.01 over to the
  // next frame. The fixed step must be above zero for the loop to end.
  while (clock.fixedAccumulator + kFixedEpsilon >= clock.fixedDeltaTime) {
    clock.fixedAccumulator -= clock.fixedDeltaTime;
    clock.fixedTime += clock.fixedDeltaTime;
    clock.inFixedStep = true;
    Lifecycle::RunPass<&Component::FixedUpdate>("FixedUpdate", kSkipFixedUpdate, kHookFixedUpdate);
    clock.inFixedStep = false;
  }

  world.phase = FramePhase::Update;
  Lifecycle::RunPass<&Component::Update>("Update", kSkipUpdate, kHookUpdate);
  Lifecycle::RunDelayedCalls();
  Lifecycle::RunRoutines(false);
  world.phase = FramePhase::Animation;
  AdvanceAnimation(clock.deltaTime);
  Animator::AdvanceAll();
  world.phase = FramePhase::LateUpdate;
  Lifecycle::RunPass<&Component::LateUpdate>("LateUpdate", kSkipLateUpdate, kHookLateUpdate);
  Lifecycle::RunRoutines(true);
  Lifecycle::RunDestruction();
  Lifecycle::Compact();
}

// Moves entries and rewrites slots, so it must not be called while a pass or routine walk is under
// way.
void Lifecycle::Compact() {
  World& world = GetWorld();
  CloseGaps(world.components, [](Component& component) -> std::size_t& { return component.updateSlot_; });
  for (std::size_t list = 0; list < kHookCount; ++list) {
    CloseGaps(world.hookLists[list], [list](Component& component) -> std::size_t& { return component.hookSlots_[list]; });
  }
  if (world.routineGaps) {
    std::erase_if(world.routines, [](const auto& state) { return state->ended; });
    world.routineGaps = false;
  }
  world.phase = FramePhase::Idle;
}

// Walks the list of all components rather than a hook list, so disabled ones and those not yet
// started are told too.
void Lifecycle::CallQuit() {
  World& world = GetWorld();
  const std::size_t count = world.components.entries.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (Component* component = world.components.entries[i]; component && !component->destroying_) {
      Call(*component, &Component::OnApplicationQuit, "OnApplicationQuit");
    }
  }
}

// Returns the world to its starting state. Objects go first and in the ordinary way, hooks
// included, while scenes and lists still exist; the rest is cleared afterwards. `skippedByClass`
// is kept, as it describes classes rather than objects.
void Lifecycle::ResetWorld() {
  World& world = GetWorld();
  world.constructionDepth = 0;
  world.constructionQueue.clear();
  world.creationTarget = nullptr;
  // Hooks that run here may make objects; a few rounds catch those too.
  for (int round = 0; round < 8 && !world.objects.empty(); ++round) {
    // Held as references because the hooks of one root may destroy another before its turn.
    std::vector<Ref<SceneObject>> roots;
    for (const auto& object : world.objects) {
      if (!object->transform().Parent()) roots.emplace_back(object.get());
    }
    // Every root goes in this round, so the scenes' lists are emptied first rather than
    // searched once per root.
    for (const auto& scene : world.scenes) scene->roots_.clear();
    for (const auto& root : roots) {
      if (SceneObject* object = root.Get()) DestroyObjectNow(*object);
    }
  }
  for (const auto& state : world.routines) state->End(RoutineStatus::Stopped);
  // Whatever remains after the last round is freed without the destruction hooks being called from
  // here.
  world.objects.clear();
  world.scenes.clear();
  world.active = nullptr;
  world.survivors = nullptr;
  world.components = {};
  for (World::ComponentList& hooks : world.hookLists) hooks = {};
  world.startReady.clear();
  world.startHeap.clear();
  world.startRun.clear();
  world.startPhaseRunning = false;
  world.startOrders = 0;
  world.pendingDestroy.clear();
  world.routines.clear();
  world.routineGaps = false;
  world.endOfFrameWaitsMade = 0;
  world.endOfFrameWaitsLeft = 0;
  world.delayedCalls.clear();
  world.clock = Clock{};
  world.phase = FramePhase::Idle;
}

void Lifecycle::AddToScene(SceneObject& object, Scene& scene) {
  object.scene_ = &scene;
  scene.roots_.push_back(&object);
}

// Makes an object directly under `parent`, so it never enters the scene's root list. The check for
// a dying parent comes before anything is made, leaving nothing to undo.
Ref<SceneObject> Lifecycle::CreateChild(std::string name, Transform& parent) {
  SceneObject& above = parent.sceneObject();
  if (above.destroying_) throw std::invalid_argument("SetParent: the new parent is being destroyed");
  World& world = GetWorld();
  // The scene a root would have gone to is looked up as Create does, for its side effects.
  if (!world.creationTarget) SceneManager::ActiveScene();
  std::unique_ptr<SceneObject> owned(new SceneObject(std::move(name), above.scene()));
  SceneObject* object = owned.get();
  // Its index in the pool, which lets DestroyObjectNow find the entry without a search.
  object->poolSlot_ = world.objects.size();
  world.objects.push_back(std::move(owned));
  // Copied before the transform is attached, because Refresh goes by this flag.
  object->activeInHierarchy_ = above.activeInHierarchy_;
  object->components_.reserve(4);
  object->Attach(std::unique_ptr<Transform>(new Transform()));
  Transform& place = *object->transform_;
  place.parent_ = &parent;
  parent.AddChild(place);
  return Ref<SceneObject>(object);
}

// Keeps the order of the other roots. An object that is not listed changes nothing, which
// ResetWorld relies on after emptying the lists.
void Lifecycle::RemoveFromRoots(SceneObject& object) {
  auto& roots = object.scene_->roots_;
  roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
}

// Changes only the scene each object points to; the root lists are left to the caller.
void Lifecycle::MoveTreeToScene(SceneObject& object, Scene& scene) {
  object.scene_ = &scene;
  for (Transform* child : object.transform().Children()) MoveTreeToScene(child->sceneObject(), scene);
}

}  // namespace Engine::detail
