#include "battle/field/action_main_manager.h"

#include "battle/field/action_list.h"

void ActionMainManager::AddActionManager(std::shared_ptr<ActionManager> actionManager) {
  if (actionManager) m_listActionMain.push_back(std::move(actionManager));
}

void ActionMainManager::RemoveActionManager(const std::shared_ptr<ActionManager>& actionManager) {
  if (actionManager) actionManager->m_bEnable = false;
}

void ActionMainManager::UpdateLogic() {
  Battle::detail::RunEnabled(m_listActionMain,
                             [](ActionManager& manager) { manager.UpdateLogic(); });
  Battle::detail::RemoveFromLast(m_listActionMain,
                                 [](const ActionManager& manager) { return !manager.m_bEnable; });
}

void ActionMainManager::Release() {
  while (!m_listActionMain.empty()) {
    std::shared_ptr<ActionManager> removed = std::move(m_listActionMain.back());
    m_listActionMain.pop_back();
  }
}
