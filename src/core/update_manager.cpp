/*
 * Empties the three tick events together, leaving the component itself registered.
 */
#include "core/update_manager.h"

namespace Korvel {

void UpdateManager::Reset() {
  OnUpdate.Clear();
  OnLateUpdate.Clear();
  OnFixedUpdate.Clear();
}

}  // namespace Korvel
