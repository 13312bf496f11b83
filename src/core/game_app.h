// GameApp: the application object. Restart goes back to the launch scene: one frame after
// the request it raises OnRestart (the launcher resets the subsystems there), then loads
// LaunchScene through the main asset loader, replacing every loaded scene (the single-
// instance components stay). Requests made while a restart is pending are ignored; a failed
// load logs "Load LaunchScene fail" and keeps the restart pending, so the game stays where
// it is. Quit asks the engine to quit; OnQuit is raised when the application quits for any
// reason. Main thread only.
#pragma once

#include <string>

#include "base/event.h"
#include "core/singleton_behaviour.h"
#include "engine/routine.h"

namespace Korvel {

class GameApp : public SingletonBehaviour<GameApp> {
 public:
  // Address of the launch scene asset; authored, and settable by scripts.
  std::string LaunchScene;

  Event<> OnRestart;
  Event<> OnQuit;

  void Restart();
  void Quit();

  // True from a restart request until the launch scene has loaded again.
  bool RestartPending() const { return restart_; }

  static constexpr int kLaunchSceneLoadPriority = 100;

 protected:
  void OnApplicationQuit() override { OnQuit.Invoke(); }

 private:
  Engine::Routine RestartRoutine();

  bool restart_ = false;
};

}  // namespace Korvel
