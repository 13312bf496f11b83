/*
 * Turns each frame's pointer and keyboard input into handler calls on components. ProcessFrame
 * drives it: typed text goes to the selected object, the input is copied into one shared
 * PointerEvent, a raycast finds the topmost graphic, and the press, release, hover and drag steps
 * follow. What these steps must remember from frame to frame lives in EventState. Handlers may
 * destroy objects or change the selection, so objects are held as Ref across calls and looked up
 * again afterwards.
 */
#include "engine/event_system.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/graphic.h"
#include "engine/input.h"
#include "engine/rect_transform_utility.h"
#include "engine/runtime.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "engine/world.h"

namespace Engine {
namespace {

// Presses on the same object this close together count as one series.
constexpr float kMultiClickSeconds = 0.3f;

struct EventState {
  PointerEvent pointer;
  bool present = false;
  // Objects that were sent an enter and not yet an exit. The list outlives pointerEnter's object,
  // so its parents still get their exit when that object is destroyed.
  std::vector<Ref<SceneObject>> hovered;
  Ref<SceneObject> selected;
  // True while the selection handlers run; SetSelectedGameObject ignores requests made meanwhile.
  bool selecting = false;
  int dragThreshold = 10;
};

EventState& State() {
  static EventState state;
  return state;
}

// Each new world starts without a pointer or a selection.
[[maybe_unused]] const bool kResetsWithWorld = [] {
  Runtime::WorldReset.Add([] {
    EventSystem::Reset();
    Input::Reset();
  });
  return true;
}();

template <typename Handler>
using Call = void (Handler::*)(PointerEvent&);

// Runs `call` on every active, enabled component of `object` that is a Handler; returns
// whether there was one.
template <typename Handler, typename Invoke>
bool Execute(SceneObject* object, const char* what, Invoke invoke) {
  if (!object) return false;
  // Receivers are collected before any of them runs, because a handler may add or remove
  // components and so shift the indices.
  std::vector<Ref<Component>> receivers;
  for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
    Component& component = object->ComponentAt(i);
    if (dynamic_cast<Handler*>(&component) && component.IsActiveAndEnabled()) {
      receivers.emplace_back(&component);
    }
  }
  for (const auto& receiver : receivers) {
    Component* component = receiver.Get();
    // An earlier receiver may have destroyed or disabled this one.
    if (!component || !component->IsActiveAndEnabled()) continue;
    detail::Lifecycle::CallOut(*component, what, [&] { invoke(*dynamic_cast<Handler*>(component)); });
  }
  // True even if the receivers found were skipped above.
  return !receivers.empty();
}

template <typename Handler>
bool Send(SceneObject* object, PointerEvent& event, Call<Handler> call, const char* what) {
  return Execute<Handler>(object, what, [&](Handler& handler) { (handler.*call)(event); });
}

// A disabled handler does not count, so FindHandler climbs past an object that has no other.
bool Handles(const SceneObject& object, const std::function<bool(Component&)>& isHandler) {
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    Component& component = object.ComponentAt(i);
    if (isHandler(component) && component.IsActiveAndEnabled()) return true;
  }
  return false;
}

// The first object from `start` up that has a handler.
SceneObject* FindHandler(SceneObject* start, const std::function<bool(Component&)>& isHandler) {
  for (Transform* at = start ? &start->transform() : nullptr; at; at = at->Parent()) {
    if (Handles(at->sceneObject(), isHandler)) return &at->sceneObject();
  }
  return nullptr;
}

template <typename Handler>
bool Is(Component& component) {
  return dynamic_cast<Handler*>(&component) != nullptr;
}

// One of the three interfaces is enough to become the drag target. Send does nothing for those the
// object lacks.
bool IsDragHandler(Component& component) {
  return Is<DragHandler>(component) || Is<BeginDragHandler>(component) ||
         Is<EndDragHandler>(component);
}

// Sends to the first object from `start` up that handles it; returns that object.
template <typename Handler>
Ref<SceneObject> SendUp(SceneObject* start, PointerEvent& event, Call<Handler> call, const char* what) {
  SceneObject* found = FindHandler(start, &Is<Handler>);
  // The Ref is taken before the handlers run, since they may destroy the object.
  const Ref<SceneObject> target = found ? Ref<SceneObject>(found) : Ref<SceneObject>();
  Send<Handler>(found, event, call, what);
  return target;
}

// ---- raycasting ----

bool PassesFilters(SceneObject& object, Vector2 point, const Camera* camera) {
  // Climbs from the object to its root and lets each enabled filter reject the point. Once a group
  // asks to ignore its parent groups, the groups met after it are skipped, but filters of other
  // kinds still count.
  bool ignoreParentGroups = false;
  for (Transform* at = &object.transform(); at;) {
    bool climb = true;
    SceneObject& owner = at->sceneObject();
    for (std::size_t i = 0; i < owner.ComponentCount(); ++i) {
      Component& component = owner.ComponentAt(i);
      if (auto* canvas = dynamic_cast<Canvas*>(&component);
          canvas && canvas->Enabled() && canvas->overrideSorting) {
        // A canvas with its own sorting ends the climb, but the remaining filters on its object
        // are still asked.
        climb = false;
      }
      const auto* filter = dynamic_cast<const RaycastFilter*>(&component);
      // Enabled is enough here: Visit has already found the object active in the hierarchy, and
      // its parents with it.
      if (!filter || !component.Enabled()) continue;
      if (const auto* group = dynamic_cast<const CanvasGroup*>(&component)) {
        if (ignoreParentGroups) continue;
        ignoreParentGroups = group->ignoreParentGroups;
      }
      if (!filter->IsRaycastLocationValid(point, camera)) return false;
    }
    at = climb ? at->Parent() : nullptr;
  }
  return true;
}

// Where an object stands in the loaded scenes: its scene's index, then sibling indices from
// the root down. Comparing these orders objects as the hierarchy lists them.
std::vector<std::size_t> HierarchyPlace(const SceneObject& object) {
  // Indices are gathered from the object up and then reversed. The third child of the second root
  // in the first scene collects 2, 1, 0 and yields {0, 1, 2}. In a lexicographic comparison a
  // parent comes before its descendants.
  std::vector<std::size_t> place;
  for (const Transform* at = &object.transform(); at; at = at->Parent()) {
    place.push_back(at->GetSiblingIndex());
  }
  std::size_t sceneIndex = 0;
  for (std::size_t i = 0; i < SceneManager::SceneCount(); ++i) {
    if (&SceneManager::GetSceneAt(i) == &object.scene()) sceneIndex = i;
  }
  place.push_back(sceneIndex);
  std::reverse(place.begin(), place.end());
  return place;
}

struct Candidate {
  RaycastResult result;
  int group = 0;  // 1 for overlay canvases, which lie over everything else
  float cameraDepth = 0;
};

// A transform's placement as columns: local point p goes to x·p.x + y·p.y + z·p.z + t.
// The walk below composes these from parent to child, so each graphic costs one step instead
// of walks up its chain of parents.
struct Placement {
  Vector3 x{1, 0, 0};
  Vector3 y{0, 1, 0};
  Vector3 z{0, 0, 1};
  Vector3 t;

  static Placement Local(const Transform& transform) {
    // The rotation matrix of a unit quaternion, its columns scaled.
    const Quaternion q = transform.LocalRotation();
    const Vector3 s = transform.LocalScale();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // A quarter turn about z has q.z = q.w = 0.707, so zz and wz are 0.5: the x column becomes (0,
    // 1, 0) and the y column (-1, 0, 0), each then multiplied by its own scale.
    return {Vector3(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)) * s.x,
            Vector3(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)) * s.y,
            Vector3(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)) * s.z, transform.LocalPosition()};
  }
  // Recurses to the root. RaycastAll needs it once for each root canvas; below that, Visit
  // composes placements step by step.
  static Placement World(const Transform& transform) {
    const Placement local = Local(transform);
    return transform.Parent() ? World(*transform.Parent()).Then(local) : local;
  }
  Vector3 Direction(Vector3 d) const { return x * d.x + y * d.y + z * d.z; }
  // Applies `local` first and this placement second. A child at (3, 0, 0) under a parent scaled by
  // 2 at (10, 0, 0) lands at (16, 0, 0).
  Placement Then(const Placement& local) const {
    return {Direction(local.x), Direction(local.y), Direction(local.z), Direction(local.t) + t};
  }
  // Where the ray meets the local plane z = 0, in local x and y; false when it runs along
  // the plane or the plane is behind it.
  bool MeetsPlane(const Ray& ray, Vector2& local) const {
    // Solves offset = x·a + y·b + back·distance by Cramer's rule. With x = (2, 0, 0), y = (0, 2,
    // 0), t = 0 and a ray from (3, 1, -5) along +z, the determinant is -4, the distance 5 and the
    // local point (1.5, 0.5).
    const Vector3 back = -ray.direction;
    const float determinant = Vector3::Dot(x, Vector3::Cross(y, back));
    // Also catches an object whose x or y scale is zero, and keeps the divisions below away from
    // zero.
    if (std::fabs(determinant) < 1e-12f) return false;
    const Vector3 offset = ray.origin - t;
    const float distance = Vector3::Dot(x, Vector3::Cross(y, offset)) / determinant;
    if (distance < 0) return false;
    local = {Vector3::Dot(offset, Vector3::Cross(y, back)) / determinant,
             Vector3::Dot(x, Vector3::Cross(offset, back)) / determinant};
    return true;
  }
};

// One walk serves a whole raycast. The camera, ray, group and camera depth are set anew for each
// root canvas, while `drawn` counts on across them, so graphics of later canvases get higher
// depths.
struct Walk {
  Vector2 point;
  Ray ray;
  const Camera* camera = nullptr;
  int group = 0;
  float cameraDepth = 0;
  int drawn = 0;
  std::vector<Candidate>* hits = nullptr;
  // The objects with a canvas or a raycaster, sorted by address.
  const std::vector<const SceneObject*>* marked = nullptr;

  void Visit(SceneObject& object, const Placement& placement, const Rect& rect, bool raycasterOn,
             int sortingOrder) {
    if (!object.ActiveInHierarchy()) return;
    // The object's canvas and raycaster settings apply to its own graphics too.
    if (std::binary_search(marked->begin(), marked->end(), &object)) {
      for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        Component& component = object.ComponentAt(i);
        if (const auto* canvas = dynamic_cast<const Canvas*>(&component)) {
          // Both settings are by-value parameters, so a change reaches this object and its
          // descendants but not its siblings.
          if (canvas->Enabled() && canvas->overrideSorting) sortingOrder = canvas->sortingOrder;
        } else if (dynamic_cast<const GraphicRaycaster*>(&component)) {
          raycasterOn = component.Enabled();
        }
      }
    }
    bool located = false;
    bool inside = false;
    Vector2 local;
    // Component 0 is the transform.
    for (std::size_t i = 1; i < object.ComponentCount(); ++i) {
      auto* graphic = dynamic_cast<Graphic*>(&object.ComponentAt(i));
      if (!graphic) continue;
      // Counted before the checks below, so a graphic that takes no hits still holds its place in
      // the draw order. Parents are counted before their children, which puts children on top.
      const int depth = ++drawn;
      if (!raycasterOn || !graphic->Enabled() || !graphic->RaycastTarget()) continue;
      // The plane is intersected once for an object, and only if it has a graphic that can be hit.
      if (!located) {
        located = true;
        inside = placement.MeetsPlane(ray, local) && rect.Contains(local);
      }
      // The filters come last because they walk up the parents.
      if (!inside || !PassesFilters(object, point, camera)) continue;
      RaycastResult result{Ref<SceneObject>(&object), Ref<Graphic>(graphic), local, sortingOrder,
                           depth, camera};
      hits->push_back({std::move(result), group, cameraDepth});
    }
    // Children are visited even when the point misses this object, since they may extend beyond
    // its rectangle.
    for (Transform* child : object.transform().Children()) {
      const auto* childRect = dynamic_cast<const RectTransform*>(child);
      Visit(child->sceneObject(), placement.Then(Placement::Local(*child)),
            childRect ? childRect->RectIn(rect) : Rect{}, raycasterOn, sortingOrder);
    }
  }
};

// ---- pointer events ----

void SetPress(PointerEvent& event, Ref<SceneObject> press) {
  if (event.pointerPress == press) return;
  // Releasing sets an empty press, which moves the released object into lastPress, where the next
  // Press looks for it when counting clicks.
  event.lastPress = event.pointerPress;
  event.pointerPress = press;
}

Ref<SceneObject> RefTo(SceneObject* object) { return object ? Ref<SceneObject>(object) : Ref<SceneObject>(); }

// Exits the objects the pointer leaves and enters the ones it reaches, up to the common
// parent. Handlers may destroy objects, so both chains are taken before any of them runs.
void HandleEnterExit(EventState& state, const Ref<SceneObject>& target) {
  PointerEvent& event = state.pointer;
  SceneObject* reached = target.Get();
  SceneObject* entered = event.pointerEnter.Get();
  if (!reached || !entered) {
    // The list is emptied before the exit handlers run, so each object gets one exit.
    const std::vector<Ref<SceneObject>> left = std::move(state.hovered);
    state.hovered.clear();
    event.pointerEnter.Reset();
    for (const auto& object : left) {
      Send<PointerExitHandler>(object.Get(), event, &PointerExitHandler::OnPointerExit, "OnPointerExit");
    }
    if (!target) return;
    // The exit handlers may have destroyed the target, so it is read again.
    reached = target.Get();
    entered = nullptr;
  }
  if (!reached || entered == reached) return;
  Transform* common = nullptr;
  std::vector<Ref<SceneObject>> exits;
  if (entered) {
    // Finds the nearest parent shared by both objects. Moving from A/B/C to A/B/D gives B, so C is
    // exited and D entered while A and B stay hovered.
    for (Transform* at = &reached->transform(); at && !common; at = at->Parent()) {
      if (entered->transform().IsChildOf(*at)) common = at;
    }
    for (Transform* at = &entered->transform(); at && at != common; at = at->Parent()) {
      exits.emplace_back(&at->sceneObject());
    }
  }
  std::vector<Ref<SceneObject>> enters;
  for (Transform* at = &reached->transform(); at && at != common; at = at->Parent()) {
    enters.emplace_back(&at->sceneObject());
  }
  for (const auto& object : exits) {
    std::erase(state.hovered, object);
    Send<PointerExitHandler>(object.Get(), event, &PointerExitHandler::OnPointerExit, "OnPointerExit");
  }
  // Set between the two passes: exit handlers still see the old object in pointerEnter, enter
  // handlers the new one.
  event.pointerEnter = target;
  for (const auto& object : enters) {
    state.hovered.push_back(object);
    Send<PointerEnterHandler>(object.Get(), event, &PointerEnterHandler::OnPointerEnter, "OnPointerEnter");
  }
}

// Pressing anything outside the selected object clears the selection. Selecting the pressed object
// is left to its handlers.
void DeselectIfSelectionChanged(EventState& state, SceneObject* pressed) {
  SceneObject* selectable = FindHandler(pressed, &Is<SelectionHandler>);
  if (selectable != state.selected.Get()) EventSystem::SetSelectedGameObject({});
}

// `over` is held as a Ref: the handlers called here may destroy it.
void Press(EventState& state, const Ref<SceneObject>& over) {
  PointerEvent& event = state.pointer;
  event.eligibleForClick = true;
  event.delta = {};
  event.dragging = false;
  event.useDragThreshold = true;
  event.pressPosition = event.position;
  event.pointerPressRaycast = event.pointerCurrentRaycast;
  // Must come before the pointer-down handlers, or it could undo a selection they make.
  DeselectIfSelectionChanged(state, over.Get());

  Ref<SceneObject> pressed =
      SendUp<PointerDownHandler>(over.Get(), event, &PointerDownHandler::OnPointerDown, "OnPointerDown");
  const Ref<SceneObject> click = RefTo(FindHandler(over.Get(), &Is<PointerClickHandler>));
  // An object that handles clicks but not pointer-down still counts as pressed.
  if (!pressed) pressed = click;
  const float now = Time::UnscaledTime();
  if (pressed && pressed == event.lastPress) {
    // Presses on one object at 1.0, 1.2 and 1.6 seconds count 1, 2 and 1, as the last gap of 0.4
    // is too long. Each gap is measured from the previous press, not from the first.
    event.clickCount = now - event.clickTime < kMultiClickSeconds ? event.clickCount + 1 : 1;
  } else {
    event.clickCount = 1;
  }
  event.clickTime = now;
  // Must follow the comparison above, because it overwrites lastPress.
  SetPress(event, pressed);
  event.pointerClick = click;
  event.pointerDrag = RefTo(FindHandler(over.Get(), &IsDragHandler));
}

void Release(EventState& state, const Ref<SceneObject>& over) {
  PointerEvent& event = state.pointer;
  Send<PointerUpHandler>(event.pointerPress.Get(), event, &PointerUpHandler::OnPointerUp, "OnPointerUp");
  SceneObject* click = FindHandler(over.Get(), &Is<PointerClickHandler>);
  // The nearest click handler must be the same at press and release, so pressing a button's label
  // and releasing over its icon still clicks.
  if (event.pointerClick && event.pointerClick.Get() == click && event.eligibleForClick) {
    Send<PointerClickHandler>(click, event, &PointerClickHandler::OnPointerClick, "OnPointerClick");
  }
  event.eligibleForClick = false;
  SetPress(event, {});
  event.pointerClick.Reset();
  // A press that never passed the drag threshold gets no end-drag call.
  if (event.pointerDrag && event.dragging) {
    Send<EndDragHandler>(event.pointerDrag.Get(), event, &EndDragHandler::OnEndDrag, "OnEndDrag");
  }
  event.dragging = false;
  event.pointerDrag.Reset();
}

void Drag(EventState& state) {
  PointerEvent& event = state.pointer;
  if (!Input::GetMouseButton(0) || !event.pointerDrag || event.delta == Vector2{}) return;
  if (!event.dragging) {
    const float threshold = static_cast<float>(state.dragThreshold);
    // Squared lengths avoid a root. With a threshold of 10 a move of (6, 8) gives 100 and starts
    // the drag, while (6, 7) gives 85 and does not.
    const bool far = (event.pressPosition - event.position).SqrMagnitude() >= threshold * threshold;
    // Press sets useDragThreshold before the pointer-down handlers, so one of them can clear it to
    // start dragging at the first movement.
    if (event.useDragThreshold && !far) return;
    Send<BeginDragHandler>(event.pointerDrag.Get(), event, &BeginDragHandler::OnBeginDrag, "OnBeginDrag");
    event.dragging = true;
  }
  // Dragging an object other than the pressed one ends the press and rules out the click. On later
  // frames the press is already empty, and these calls do nothing.
  if (event.pointerPress != event.pointerDrag) {
    Send<PointerUpHandler>(event.pointerPress.Get(), event, &PointerUpHandler::OnPointerUp, "OnPointerUp");
    event.eligibleForClick = false;
    SetPress(event, {});
  }
  Send<DragHandler>(event.pointerDrag.Get(), event, &DragHandler::OnDrag, "OnDrag");
}

void SendKeyboard(EventState& state) {
  SceneObject* selected = state.selected.Get();
  if (!selected) return;
  if (const std::string& typed = Input::InputString(); !typed.empty()) {
    Execute<TextEntryHandler>(selected, "OnTextEntered",
                              [&](TextEntryHandler& handler) { handler.OnTextEntered(typed); });
  }
  if (Input::SubmitPressed()) {
    // Read again, since OnTextEntered may have changed the selection.
    Execute<TextEntryHandler>(state.selected.Get(), "OnSubmit",
                              [](TextEntryHandler& handler) { handler.OnSubmit(); });
  }
}

}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
  Canvas::ForceUpdateCanvases();
  std::vector<std::pair<std::vector<std::size_t>, Canvas*>> roots;
  for (Canvas* canvas : Canvas::ActiveCanvases()) {
    // Nested canvases are reached by the walk from their root, so starting there as well would
    // report their graphics twice.
    if (canvas->IsRootCanvas()) roots.emplace_back(HierarchyPlace(canvas->sceneObject()), canvas);
  }
  // Hierarchy order makes the running draw count, and with it the tie-break between canvases,
  // follow the scene listing.
  std::sort(roots.begin(), roots.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const SceneObject*> marked;
  for (const Canvas* canvas : Canvas::ActiveCanvases()) marked.push_back(&canvas->sceneObject());
  for (const GraphicRaycaster* raycaster : GraphicRaycaster::All()) marked.push_back(&raycaster->sceneObject());
  // Visit's binary search needs this order.
  std::sort(marked.begin(), marked.end());
  std::vector<Candidate> hits;
  Walk walk;
  walk.point = screenPoint;
  walk.hits = &hits;
  walk.marked = &marked;
  for (const auto& [place, canvas] : roots) {
    walk.camera = canvas->EventCamera();
    walk.ray = RectTransformUtility::ScreenPointToRay(walk.camera, screenPoint);
    walk.group = walk.camera ? 0 : 1;
    walk.cameraDepth = walk.camera ? walk.camera->depth : 0;
    // The nearest raycaster at or above the canvas gives the starting state; raycasters met
    // further down override it.
    const Ref<GraphicRaycaster> raycaster = canvas->GetComponentInParent<GraphicRaycaster>();
    const auto& rect = static_cast<const RectTransform&>(canvas->transform());
    walk.Visit(canvas->sceneObject(), Placement::World(rect), rect.GetRect(),
               raycaster && raycaster->Enabled(), canvas->sortingOrder);
  }
  // Front to back: overlay canvases, then higher camera depth, sorting order and draw depth.
  // Within one camera, sorting order 5 at depth 3 beats sorting order 0 at depth 40.
  std::stable_sort(hits.begin(), hits.end(), [](const Candidate& a, const Candidate& b) {
    if (a.group != b.group) return a.group > b.group;
    if (a.cameraDepth != b.cameraDepth) return a.cameraDepth > b.cameraDepth;
    if (a.result.sortingOrder != b.result.sortingOrder) return a.result.sortingOrder > b.result.sortingOrder;
    return a.result.depth > b.result.depth;
  });
  std::vector<RaycastResult> results;
  results.reserve(hits.size());
  for (auto& hit : hits) results.push_back(std::move(hit.result));
  return results;
}

bool EventSystem::IsPointerOverGameObject() {
  const auto& state = State();
  // A scroll without a pointer leaves pointerEnter as it was, so presence is tested too.
  return state.present && static_cast<bool>(state.pointer.pointerEnter);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  return State().pointer.pointerId == pointerId && IsPointerOverGameObject();
}

const PointerEvent& EventSystem::CurrentPointer() { return State().pointer; }

Ref<SceneObject> EventSystem::CurrentSelectedGameObject() { return State().selected; }

void EventSystem::SetSelectedGameObject(Ref<SceneObject> object) {
  auto& state = State();
  if (state.selecting || state.selected == object) return;
  state.selecting = true;
  const Ref<SceneObject> previous = state.selected;
  // Stored before the handlers run, so OnDeselect already sees the new selection.
  state.selected = object;
  Execute<SelectionHandler>(previous.Get(), "OnDeselect",
                            [](SelectionHandler& handler) { handler.OnDeselect(); });
  Execute<SelectionHandler>(object.Get(), "OnSelect",
                            [](SelectionHandler& handler) { handler.OnSelect(); });
  state.selecting = false;
}

int EventSystem::PixelDragThreshold() { return State().dragThreshold; }
// A negative threshold becomes 0, which lets any movement start a drag.
void EventSystem::SetPixelDragThreshold(int pixels) { State().dragThreshold = std::max(pixels, 0); }

void EventSystem::ProcessFrame() {
  Input::BeginFrame();
  auto& state = State();
  // Runs before the pointer steps, so text typed in this frame goes to the object selected before
  // this frame's press.
  SendKeyboard(state);
  PointerEvent& event = state.pointer;
  state.present = Input::PointerPresent();
  event.pointerId = Input::GetPointerKind() == PointerKind::Mouse ? -1 : 0;
  event.position = Input::MousePosition().xy();
  event.delta = Input::PointerDelta();
  event.scrollDelta = Input::MouseScrollDelta();

  const bool scrolling = event.scrollDelta != Vector2{};
  if (!state.present && !scrolling) {
    // The pointer is gone, so everything hovered is exited.
    HandleEnterExit(state, {});
    event.pointerCurrentRaycast = {};
    return;
  }
  const auto hits = RaycastAll(event.position);
  event.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
  const Ref<SceneObject> over = event.pointerCurrentRaycast.gameObject;
  if (scrolling) {
    SendUp<ScrollHandler>(over.Get(), event, &ScrollHandler::OnScroll, "OnScroll");
    if (!state.present) return;
  }

  const bool touch = Input::GetPointerKind() == PointerKind::Touch;
  if (Input::GetMouseButtonDown(0)) {
    // A touch has no hover before contact, so the enter calls are sent here, ahead of the press.
    if (touch) HandleEnterExit(state, over);
    Press(state, over);
  }
  // Tested after the button-down branch, so a press and release within one frame run in that
  // order.
  if (Input::GetMouseButtonUp(0)) {
    Release(state, over);
    if (touch) HandleEnterExit(state, {});
    // Returning here keeps a lifted touch from entering the object again below.
    return;
  }
  HandleEnterExit(state, over);
  Drag(state);
}

void EventSystem::Reset() {
  auto& state = State();
  const int threshold = state.dragThreshold;
  // Drops hover, press and selection without exit or deselect calls. The drag threshold is a
  // setting, so it is carried over.
  state = EventState{};
  state.dragThreshold = threshold;
}

}  // namespace Engine
