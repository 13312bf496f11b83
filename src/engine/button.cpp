#include "engine/button.h"

namespace Engine {

bool Button::Click() {
  if (!interactable_ || !IsActiveAndEnabled()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace Engine
