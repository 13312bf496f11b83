/*
 * Translates gestures into queued Input changes and can step the Runtime until they are used up.
 * Apart from Flush, the calls run no frames. A path is resolved to a screen point at the moment of
 * the call, so an object that moves before its press is applied is not followed.
 */
#include "engine/input_driver.h"

#include <stdexcept>

#include "base/text.h"
#include "engine/input.h"
#include "engine/rect_transform_utility.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/world.h"

namespace Engine {
namespace {

void Queue(PointerChangeKind kind, Vector2 position = {}) {
  PointerChange change;
  change.kind = kind;
  change.position = position;
  Input::Queue(std::move(change));
}

}  // namespace

void InputDriver::Press(Vector2 point) { Queue(PointerChangeKind::Press, point); }
void InputDriver::MoveTo(Vector2 point) { Queue(PointerChangeKind::Move, point); }
void InputDriver::Release() { Queue(PointerChangeKind::Release); }

void InputDriver::Click(Vector2 point) {
  Press(point);
  Release();
}

void InputDriver::Drag(Vector2 from, Vector2 to, int steps) {
  Press(from);
  // At least one move is made, which keeps the division below valid and lets the drag reach `to`.
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // With 4 steps the moves land at 0.25, 0.5, 0.75 and 1 of the way; with the press and release
    // the drag takes 6 frames.
    MoveTo(Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
  }
  Release();
}

void InputDriver::Wait(int frames) {
  for (int i = 0; i < frames; ++i) Queue(PointerChangeKind::Wait);
}

void InputDriver::Scroll(Vector2 point, Vector2 delta) {
  PointerChange change;
  change.kind = PointerChangeKind::Scroll;
  change.position = point;
  change.scroll = delta;
  Input::Queue(std::move(change));
}

void InputDriver::Type(std::string text) {
  PointerChange change;
  change.kind = PointerChangeKind::Text;
  change.text = std::move(text);
  Input::Queue(std::move(change));
}

void InputDriver::Submit() { Queue(PointerChangeKind::Submit); }

Vector2 InputDriver::ScreenPointOf(std::string_view path) {
  const Ref<SceneObject> object = SceneObject::Find(path);
  if (!object) throw std::invalid_argument(Korvel::Format("no active object at '{0}'", path));
  const auto* rect = dynamic_cast<const RectTransform*>(&object->transform());
  if (!rect) throw std::invalid_argument(Korvel::Format("'{0}' has no RectTransform", path));
  return RectTransformUtility::CenterOnScreen(*rect);
}

void InputDriver::Press(std::string_view path) { Press(ScreenPointOf(path)); }
void InputDriver::Click(std::string_view path) { Click(ScreenPointOf(path)); }
void InputDriver::Drag(std::string_view path, Vector2 to, int steps) {
  Drag(ScreenPointOf(path), to, steps);
}

void InputDriver::TypeInto(std::string_view path, std::string text) {
  // The click must come first, since the field ignores text until it is focused. If the path
  // cannot be resolved this throws before anything is queued.
  Click(path);
  Type(std::move(text));
}

std::int64_t InputDriver::Flush() {
  Runtime* runtime = Runtime::Current();
  if (!runtime) throw std::logic_error("InputDriver::Flush needs a running Runtime");
  // Stepping here from inside a frame would start a second frame within the first.
  if (detail::GetWorld().phase != detail::FramePhase::Idle) {
    throw std::logic_error("InputDriver::Flush cannot run inside a frame");
  }
  std::int64_t frames = 0;
  // The count is read again after each step, so changes queued by code running in those frames are
  // applied too; the loop ends only when a frame leaves the queue empty.
  while (Input::PendingChanges() > 0) {
    runtime->Step();
    ++frames;
  }
  return frames;
}

}  // namespace Engine
