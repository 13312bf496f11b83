// The pointer and the UI event system under "Engine", for scripts: the pointer's state in a
// frame (Input), the raycast into the UI and the selection (EventSystem), the driver of the
// simulated pointer (InputDriver), the screen, and screen points against rectangles.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/camera.h"
#include "engine/event_system.h"
#include "engine/graphic.h"
#include "engine/input.h"
#include "engine/input_driver.h"
#include "engine/pointer_event.h"
#include "engine/rect_transform.h"
#include "engine/rect_transform_utility.h"
#include "engine/screen.h"
#include "lua/bind/class.h"

namespace Korvel::LuaBind {

using namespace Engine;

namespace {

// Empty types that serve only as template arguments. Class is keyed by a C++ type, so each table
// of static functions gets a tag of its own; no instance of a tag is created here.
struct InputTag {};
struct EventSystemTag {};
struct InputDriverTag {};
struct ScreenTag {};
struct RectTransformUtilityTag {};

}  // namespace

// Binds the enums and value classes of the pointer first, then the static tables that work with
// them.
void BindEngineInput(lua_State* L) {
  Enum<PointerKind>(L, "Engine.PointerKind")
      .Value("Touch", PointerKind::Touch)
      .Value("Mouse", PointerKind::Mouse);
  // Touch.phase takes its values from this enum, so a phase missing here would have no name in
  // scripts.
  Enum<TouchPhase>(L, "Engine.TouchPhase")
      .Value("Began", TouchPhase::Began)
      .Value("Moved", TouchPhase::Moved)
      .Value("Stationary", TouchPhase::Stationary)
      .Value("Ended", TouchPhase::Ended)
      .Value("Canceled", TouchPhase::Canceled);
  // A value class whose fields can be read and written. It has no constructor, so scripts receive
  // results and do not build them from nothing.
  Class<RaycastResult>(L, "Engine.RaycastResult")
      .Value()
      .Field("gameObject", &RaycastResult::gameObject)
      .Field("graphic", &RaycastResult::graphic)
      .Field("localPosition", &RaycastResult::localPosition)
      .Field("sortingOrder", &RaycastResult::sortingOrder)
      .Field("depth", &RaycastResult::depth);
  // Unlike RaycastResult and Touch, this class has a constructor without arguments: a script can
  // make an event itself, then fill in fields such as position and pointerId. The two raycast
  // fields hold RaycastResult values, bound just above.
  Class<PointerEvent>(L, "Engine.PointerEvent")
      .Value()
      .Constructor<>()
      .Field("pointerId", &PointerEvent::pointerId)
      .Field("position", &PointerEvent::position)
      .Field("delta", &PointerEvent::delta)
      .Field("pressPosition", &PointerEvent::pressPosition)
      .Field("scrollDelta", &PointerEvent::scrollDelta)
      .Field("clickTime", &PointerEvent::clickTime)
      .Field("clickCount", &PointerEvent::clickCount)
      .Field("dragging", &PointerEvent::dragging)
      .Field("eligibleForClick", &PointerEvent::eligibleForClick)
      .Field("pointerCurrentRaycast", &PointerEvent::pointerCurrentRaycast)
      .Field("pointerPressRaycast", &PointerEvent::pointerPressRaycast)
      .Field("pointerEnter", &PointerEvent::pointerEnter)
      .Field("pointerPress", &PointerEvent::pointerPress)
      .Field("pointerClick", &PointerEvent::pointerClick)
      .Field("pointerDrag", &PointerEvent::pointerDrag);
  Class<Touch>(L, "Engine.Touch")
      .Value()
      .Field("fingerId", &Touch::fingerId)
      .Field("position", &Touch::position)
      .Field("deltaPosition", &Touch::deltaPosition)
      .Field("phase", &Touch::phase);

  // Only pointerKind has a setter. Mouse position, scroll delta and touch count are read-only
  // here; to simulate input, scripts go through Engine.InputDriver.
  Class<InputTag>(L, "Engine.Input")
      .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
      .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
      .Static("GetMouseButton", &Input::GetMouseButton)
      .StaticProperty("mousePosition", &Input::MousePosition)
      .StaticProperty("mouseScrollDelta", &Input::MouseScrollDelta)
      .StaticProperty("touchCount", &Input::TouchCount)
      .Static("GetTouch", &Input::GetTouch)
      .StaticProperty("pointerKind", &Input::GetPointerKind, &Input::SetPointerKind);
  // IsPointerOverGameObject is overloaded, with and without a pointer id, so Of selects each
  // signature by its type. The selection can be changed in two ways, by assigning
  // currentSelectedGameObject or by calling SetSelectedGameObject, and both end in the same engine
  // function.
  Class<EventSystemTag>(L, "Engine.EventSystem")
      .Static("IsPointerOverGameObject", Of<bool()>(&EventSystem::IsPointerOverGameObject),
              Of<bool(int)>(&EventSystem::IsPointerOverGameObject))
      .Static("RaycastAll", &EventSystem::RaycastAll)
      .StaticProperty("currentSelectedGameObject", &EventSystem::CurrentSelectedGameObject,
                      &EventSystem::SetSelectedGameObject)
      .Static("SetSelectedGameObject", &EventSystem::SetSelectedGameObject)
      .StaticProperty("pixelDragThreshold", &EventSystem::PixelDragThreshold, &EventSystem::SetPixelDragThreshold);
  // Press, Click and Drag accept either a screen point or a string path as their first argument,
  // and the argument's type decides which form runs. Drag uses 4 steps and Wait 1 frame when the
  // count is left out: Drag(a, b) equals Drag(a, b, 4). These defaults sit in the lambdas, so
  // changing them affects scripts but not C++ callers.
  Class<InputDriverTag>(L, "Engine.InputDriver")
      .Static("Press", Of<void(Vector2)>(&InputDriver::Press), Of<void(std::string_view)>(&InputDriver::Press))
      .Static("MoveTo", &InputDriver::MoveTo)
      .Static("Release", &InputDriver::Release)
      .Static("Click", Of<void(Vector2)>(&InputDriver::Click), Of<void(std::string_view)>(&InputDriver::Click))
      .Static("Drag",
              [](Vector2 from, Vector2 to, std::optional<int> steps) { InputDriver::Drag(from, to, steps.value_or(4)); },
              [](std::string_view path, Vector2 to, std::optional<int> steps) { InputDriver::Drag(path, to, steps.value_or(4)); })
      .Static("Wait", [](std::optional<int> frames) { InputDriver::Wait(frames.value_or(1)); })
      .Static("Scroll", &InputDriver::Scroll)
      .Static("Type", &InputDriver::Type)
      .Static("Submit", &InputDriver::Submit)
      .Static("TypeInto", &InputDriver::TypeInto)
      .Static("ScreenPointOf", &InputDriver::ScreenPointOf)
      .Static("Flush", &InputDriver::Flush);
  // Width, height and dpi have no setters; a script changes the size through SetResolution.
  Class<ScreenTag>(L, "Engine.Screen")
      .StaticProperty("width", &Screen::Width)
      .StaticProperty("height", &Screen::Height)
      .StaticProperty("dpi", &Screen::Dpi)
      .Static("SetResolution", &Screen::SetResolution);
  // The first two functions report their point through an output parameter in C++. Lua has no such
  // parameters, so the lambdas return the hit flag and the point together, and a script writes:
  // local hit, point = f(rect, screenPoint, camera). The rectangle is taken by reference and must
  // be given, while the camera is a pointer and may be nil.
  Class<RectTransformUtilityTag>(L, "Engine.RectTransformUtility")
      .Static("ScreenPointToLocalPointInRectangle",
              [](const RectTransform& rect, Vector2 point, const Camera* camera) {
                Vector2 local;
                // The call fills local, so it must run before the tuple is built. On a miss the
                // point is still returned, and a script should test the flag before using it.
                const bool hit = RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, point, camera, local);
                return std::make_tuple(hit, local);
              })
      .Static("ScreenPointToWorldPointInRectangle",
              [](const RectTransform& rect, Vector2 point, const Camera* camera) {
                Vector3 world;
                // Same pattern as above, with a Vector3 since the point is in world space.
                const bool hit = RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, point, camera, world);
                return std::make_tuple(hit, world);
              })
      .Static("RectangleContainsScreenPoint", &RectTransformUtility::RectangleContainsScreenPoint)
      .Static("WorldToScreenPoint", &RectTransformUtility::WorldToScreenPoint);
}

}  // namespace Korvel::LuaBind
