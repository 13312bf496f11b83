#include "battle/field/action_manager.h"

#include "battle/field/action_list.h"

void ActionManager::AddAction(std::shared_ptr<BaseAction> action) {
  if (!action) return;
  action->SetBelongToManager(shared_from_this());
  m_listAction.push_back(std::move(action));
}

void ActionManager::RemoveAction(const std::shared_ptr<BaseAction>& action) {
  if (action) action->m_bEnable = false;
}

void ActionManager::StopAllAction() {
  while (!m_listAction.empty()) {
    std::shared_ptr<BaseAction> removed = std::move(m_listAction.back());
    m_listAction.pop_back();
  }
}

void ActionManager::StopAction(std::string_view label) {
  Battle::detail::RemoveFromLast(m_listAction,
                                 [&](const BaseAction& action) { return action.m_scLabel == label; });
}

void ActionManager::StopActionByName(std::string_view name) {
  Battle::detail::RemoveFromLast(m_listAction,
                                 [&](const BaseAction& action) { return action.m_scName == name; });
}

void ActionManager::UpdateLogic() {
  Battle::detail::RunEnabled(m_listAction, [](BaseAction& action) { action.UpdateLogic(); });
  Battle::detail::RemoveFromLast(m_listAction,
                                 [](const BaseAction& action) { return !action.m_bEnable; });
}
