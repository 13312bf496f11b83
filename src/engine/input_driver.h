// InputDriver: drives the simulated pointer and keyboard for tests, scripts and the CLI.
// Each call queues changes that later frames apply, one per frame (see Input): a click is a
// press and a release in two frames, a drag a press, its moves and a release. Points are
// screen pixels; the forms that take a path find an active UI object by name or hierarchy
// path ("Canvas/Panel/Button") and aim at the centre of its rectangle on screen, so what lies
// in front of it (an overlay, a guide finger) takes the press as it would from a player.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/vector.h"

namespace Engine {

class InputDriver {
 public:
  static void Press(Vector2 point);
  static void MoveTo(Vector2 point);
  static void Release();
  static void Click(Vector2 point);
  // A press at `from`, `steps` even moves to `to`, and a release.
  static void Drag(Vector2 from, Vector2 to, int steps = 4);
  // Holds the pointer where it is for `frames` frames.
  static void Wait(int frames = 1);
  static void Scroll(Vector2 point, Vector2 delta);
  // Keyboard text for the selected input field ("\b" deletes a character), and the enter key.
  static void Type(std::string text);
  static void Submit();

  // The same, aimed at an object found by path. Throw std::invalid_argument when there is no
  // active object there or it has no RectTransform.
  static void Press(std::string_view path);
  static void Click(std::string_view path);
  static void Drag(std::string_view path, Vector2 to, int steps = 4);
  // A click on the field, then the text.
  static void TypeInto(std::string_view path, std::string text);
  static Vector2 ScreenPointOf(std::string_view path);

  // Runs frames of the live Runtime until every queued change has been applied; returns how
  // many. Throws std::logic_error without a Runtime or inside a frame.
  static std::int64_t Flush();
};

}  // namespace Engine
