/*
 * Keeps one process-wide screen size and density, read from the environment on first use, changed
 * by the setters and read again by Reset.
 */
#include "engine/screen.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "engine/console.h"

namespace Engine {
namespace {

struct ScreenState {
  int width = 1920;
  int height = 1080;
  float dpi = 96;
};

ScreenState FromEnvironment() {
  ScreenState state;
  const char* text = std::getenv("KORVEL_SCREEN");
  if (!text || !*text) return state;
  int width = 0;
  int height = 0;
  int used = 0;
  // %n stores the characters consumed and does not count towards the result of 2. "1280x720@160"
  // gives used = 8, so `rest` starts at "@160".
  if (std::sscanf(text, "%dx%d%n", &width, &height, &used) == 2 && width > 0 && height > 0) {
    const char* rest = text + used;
    if (*rest == '\0') return {width, height, state.dpi};
    if (*rest == '@') {
      char* end = nullptr;
      const float dpi = std::strtof(rest + 1, &end);
      if (end != rest + 1 && *end == '\0' && dpi > 0) return {width, height, dpi};
    }
  }
  Console::Warning(std::string("KORVEL_SCREEN is not WIDTHxHEIGHT or WIDTHxHEIGHT@DPI: ") + text);
  return state;
}

ScreenState& State() {
  static ScreenState state = FromEnvironment();
  return state;
}

}  // namespace

int Screen::Width() { return State().width; }
int Screen::Height() { return State().height; }
float Screen::Dpi() { return State().dpi; }

void Screen::SetResolution(int width, int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("the screen size must be at least 1 pixel");
  auto& state = State();
  if (state.width == width && state.height == height) return;
  state.width = width;
  state.height = height;
  SizeChanged.Invoke();
}

void Screen::SetDpi(float dpi) {
  // Written as a negation so that NaN is rejected too.
  if (!(dpi > 0)) throw std::invalid_argument("the screen density must be above 0");
  State().dpi = dpi;
}

void Screen::Reset() {
  const ScreenState fresh = FromEnvironment();
  // The density goes first, so SizeChanged handlers run by SetResolution already read the new one.
  // A change of density alone raises no event.
  State().dpi = fresh.dpi;
  SetResolution(fresh.width, fresh.height);
}

}  // namespace Engine
