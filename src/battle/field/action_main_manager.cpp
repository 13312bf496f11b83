#include "battle/field/action_main_manager.h"

#include "battle/field/action_list.h"

void ActionMainManager::AddActionManager(std::shared_ptr<ActionManager> actionManager) {
  if (actionManager) m_listActionMain.push_back(std::move(actionManager));
}

void ActionMainManager::RemoveActionManager(const std::shared_ptr<ActionManager>& actionManager) {
  if (actionManager) actionManager->m_bEnable = false;
}

void ActionMainManager::UpdateLogic() {
  Battle::detail::Pass(m_listActionMain, walk_,
                       [](ActionManager& manager) { manager.UpdateLogic(); });
}

void ActionMainManager::Release() { Battle::detail::RemoveAll(m_listActionMain, walk_); }
