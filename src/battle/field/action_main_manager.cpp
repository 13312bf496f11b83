#include "battle/field/action_main_manager.h"

#include "battle/field/action_list.h"

void ActionMainManager::AddActionManager(std::shared_ptr<ActionManager> actionManager) {
  if (actionManager) m_listActionMain.push_back(std::move(actionManager));
}

void ActionMainManager::RemoveActionManager(const std::shared_ptr<ActionManager>& actionManager) {
  if (actionManager) actionManager->m_bEnable = false;
}

void ActionMainManager::UpdateLogic() {
  // A manager without actions has nothing to run or drop (and parks nothing outside a pass):
  // most units' managers are empty most of the time.
  Battle::detail::Pass(m_listActionMain, walk_, [](ActionManager& manager) {
    if (!manager.m_listAction.empty()) manager.UpdateLogic();
  });
}

void ActionMainManager::Release() { Battle::detail::RemoveAll(m_listActionMain, walk_); }
