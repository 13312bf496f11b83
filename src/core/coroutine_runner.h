// CoroutineRunner: the host of routines started by code that owns no scene object (the
// package updater's downloads, script helpers). Its object survives scene changes, so its
// routines run until they end, are stopped, or Reset stops them all. Main thread only.
#pragma once

#include "core/singleton_behaviour.h"
#include "engine/routine.h"

namespace Korvel {

class CoroutineRunner : public SingletonBehaviour<CoroutineRunner> {
 public:
  // Starts `routine` on the instance; an empty handle when there is no instance (during
  // shutdown).
  static Engine::RoutineHandle Run(Engine::Routine routine);

  // Stops every routine running on it.
  void Reset() { StopAllRoutines(); }
};

}  // namespace Korvel
