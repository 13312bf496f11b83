/*
 * Holds the one pointer's state in a single static object and advances it from a queue of changes.
 * BeginFrame wipes the per-frame fields, then applies at most one change; the getters only read
 * the result. `pressed` outlives the frame, while the down and up flags, movement, scroll and text
 * last until the next BeginFrame.
 */
#include "engine/input.h"

#include <deque>
#include <stdexcept>

namespace Engine {
namespace {

struct InputState {
  PointerKind kind = PointerKind::Touch;
  bool placed = false;  // a mouse has a position
  bool pressed = false;
  bool downThisFrame = false;
  bool upThisFrame = false;
  bool submit = false;
  Vector2 position;
  Vector2 delta;
  Vector2 scroll;
  std::string text;
  std::deque<PointerChange> queue;
};

InputState& State() {
  static InputState state;
  return state;
}

void MoveTo(InputState& state, Vector2 position) {
  // With no earlier position to measure from, the first placement reports no movement instead of a
  // jump.
  state.delta = state.placed || state.pressed ? position - state.position : Vector2{};
  state.position = position;
  state.placed = true;
}

}  // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && State().downThisFrame; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && State().upThisFrame; }
bool Input::GetMouseButton(int button) { return button == 0 && State().pressed; }
Vector3 Input::MousePosition() { return Vector3(State().position); }
Vector2 Input::MouseScrollDelta() { return State().scroll; }
Vector2 Input::PointerDelta() { return State().delta; }

int Input::TouchCount() {
  const auto& state = State();
  // The release frame still counts as a touch, so that GetTouch can report Ended.
  return state.kind == PointerKind::Touch && (state.pressed || state.upThisFrame) ? 1 : 0;
}

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= TouchCount()) throw std::out_of_range("no touch at that index");
  const auto& state = State();
  TouchPhase phase = TouchPhase::Stationary;
  // One change per frame means the down and up flags are never both set, so their order here is
  // free.
  if (state.downThisFrame) {
    phase = TouchPhase::Began;
  } else if (state.upThisFrame) {
    phase = TouchPhase::Ended;
  } else if (state.delta != Vector2{}) {
    phase = TouchPhase::Moved;
  }
  return {0, state.position, state.delta, phase};
}

bool Input::PointerPresent() {
  const auto& state = State();
  if (state.kind == PointerKind::Mouse) return state.placed;
  return state.pressed || state.upThisFrame;
}

const std::string& Input::InputString() { return State().text; }
bool Input::SubmitPressed() { return State().submit; }

PointerKind Input::GetPointerKind() { return State().kind; }
void Input::SetPointerKind(PointerKind kind) { State().kind = kind; }

void Input::Queue(PointerChange change) { State().queue.push_back(std::move(change)); }
std::size_t Input::PendingChanges() { return State().queue.size(); }
void Input::ClearPendingChanges() { State().queue.clear(); }

void Input::BeginFrame() {
  auto& state = State();
  state.downThisFrame = false;
  state.upThisFrame = false;
  state.submit = false;
  state.delta = {};
  state.scroll = {};
  state.text.clear();
  // Runs once the release frame is over. The old position stays readable, but the next touch no
  // longer measures its movement from it.
  if (state.kind == PointerKind::Touch && !state.pressed) state.placed = false;
  if (state.queue.empty()) return;
  PointerChange change = std::move(state.queue.front());
  state.queue.pop_front();
  switch (change.kind) {
    case PointerChangeKind::Press:
      MoveTo(state, change.position);
      // A press while already pressed acts as a move: it keeps its delta and raises no second down
      // flag.
      if (!state.pressed) {
        state.pressed = true;
        state.downThisFrame = true;
        // Landing is not movement, even for a mouse that jumps here from where it hovered.
        state.delta = {};
      }
      break;
    case PointerChangeKind::Move: MoveTo(state, change.position); break;
    case PointerChangeKind::Release:
      // A release with nothing pressed uses up its frame without raising the up flag. The pointer
      // lifts at its last position.
      if (state.pressed) {
        state.pressed = false;
        state.upThisFrame = true;
      }
      break;
    case PointerChangeKind::Scroll:
      MoveTo(state, change.position);
      state.delta = {};
      state.scroll = change.scroll;
      break;
    case PointerChangeKind::Text: state.text = std::move(change.text); break;
    case PointerChangeKind::Submit: state.submit = true; break;
    case PointerChangeKind::Wait: break;
  }
}

void Input::Reset() {
  // The kind is a setting, so it survives while the state and the queue are replaced.
  const PointerKind kind = State().kind;
  State() = InputState{};
  State().kind = kind;
}

}  // namespace Engine
