/*
 * Starts a routine on the shared runner, if there is one.
 */
#include "core/coroutine_runner.h"

namespace Korvel {

Engine::RoutineHandle CoroutineRunner::Run(Engine::Routine routine) {
  auto runner = Instance();
  if (!runner) return {};
  return runner->StartRoutine(std::move(routine));
}

}  // namespace Korvel
