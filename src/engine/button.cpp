/*
 * Sends pointer clicks and direct calls through one usability check before raising onClick.
 */
#include "engine/button.h"

namespace Engine {

bool Button::Click() {
  if (!IsUsable()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(PointerEvent&) { Click(); }

}  // namespace Engine
