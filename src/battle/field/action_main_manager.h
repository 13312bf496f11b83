// The battle's scheduler of timed actions: every registered ActionManager, run once per logic
// frame in order of registration. The one instance is BattleData::_ActionMainManager.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "battle/field/action_list.h"
#include "battle/field/action_manager.h"

class ActionMainManager {
 public:
  std::vector<std::shared_ptr<ActionManager>> m_listActionMain;

  void AddActionManager(std::shared_ptr<ActionManager> actionManager);
  // Disables the manager; it leaves the list at the end of the next pass.
  void RemoveActionManager(const std::shared_ptr<ActionManager>& actionManager);
  // One pass: run each enabled manager, then remove the disabled ones from the last.
  void UpdateLogic();
  // Removes every manager at once, from the last to the first.
  void Release();

 private:
  // Holds what a pass removes until it ends.
  Battle::detail::ListWalk<ActionManager> walk_;
};
