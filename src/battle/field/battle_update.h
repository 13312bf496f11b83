// The battle scene's per-frame driver: each rendered frame it runs the tap check and, once
// the battle is initialised, the logic clock. It owns the battle's controller. The first
// driver to run registers as Instance, which is how battle classes reach the controller.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/field/battle_controller.h"
#include "engine/component.h"

namespace Battle {

class BattleUpdate : public Engine::Component {
 public:
  // The registered driver; a destroyed one counts as absent.
  static Engine::Ref<BattleUpdate> Instance;
  // The registered driver's controller; null without a driver.
  static std::shared_ptr<BattleController> CurrentController();
  // Whether the current battle is paused (false without one). Units ask it every frame.
  static bool CurrentPaused() {
    const BattleUpdate* driver = Instance.Get();
    return driver && driver->_BattleController && driver->_BattleController->PauseGame;
  }

  std::shared_ptr<BattleController> _BattleController = std::make_shared<BattleController>();
  // Layer mask of the driver's last pick ray.
  std::int32_t Mask = 0;

  // The tap check of tower placement.
  void CheckTowerSelect();

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace Battle
