// Input: the state of the one simulated pointer, read by code during a frame. A pointer is a
// touch (present only while pressed, and in the frame it is released) or a mouse (present
// once it has been placed, hovering in between presses). The primary touch and the left mouse
// button (0) read the same pointer. Keyboard text and the enter key reach the selected input
// field through the UI event system.
//
// Changes are queued (by InputDriver, tests or scripts) and take effect at the start of later
// frames, one change per frame, so a press and its release are seen in different frames.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "engine/vector.h"

namespace Engine {

enum class PointerKind : int { Touch = 0, Mouse = 1 };
enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Began;
};

enum class PointerChangeKind : int { Press, Move, Release, Scroll, Text, Submit, Wait };

struct PointerChange {
  PointerChangeKind kind = PointerChangeKind::Wait;
  Vector2 position;  // Press, Move, Scroll
  Vector2 scroll;    // Scroll
  std::string text;  // Text
};

class Input {
 public:
  // Button 0 is the pointer; other buttons are never pressed.
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static bool GetMouseButton(int button);
  // The pointer's last screen position (z is 0).
  static Vector3 MousePosition();
  static Vector2 MouseScrollDelta();
  // Movement of the pointer this frame.
  static Vector2 PointerDelta();
  // 1 while a touch is down or ending this frame; 0 for a mouse.
  static int TouchCount();
  // Throws std::out_of_range for an index past the last touch.
  static Touch GetTouch(int index);
  // Whether there is a pointer the UI should follow this frame.
  static bool PointerPresent();
  // Text typed this frame, and whether the enter key went down.
  static const std::string& InputString();
  static bool SubmitPressed();

  static PointerKind GetPointerKind();
  // Switching kind releases nothing: set it before driving the pointer.
  static void SetPointerKind(PointerKind kind);

  static void Queue(PointerChange change);
  static std::size_t PendingChanges();
  static void ClearPendingChanges();

  // Called by the frame loop at the start of each frame: forgets last frame's changes and
  // applies the next queued one.
  static void BeginFrame();
  // Back to no pointer, nothing queued; the frame loop does this for each new world.
  static void Reset();
};

}  // namespace Engine
