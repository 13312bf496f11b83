/*
 * Keeps one unit's actions and tells the scheduler when an unlisted manager gains work.
 * RemoveAction only disables, while the Stop methods shorten the list at once, even from inside a
 * running action.
 */
#include "battle/field/action_manager.h"

#include "battle/field/action_list.h"
#include "battle/field/action_main_manager.h"

void ActionManager::AddAction(std::shared_ptr<BaseAction> action) {
  if (!action) return;
  // Throws std::bad_weak_ptr, before the list changes, when no shared_ptr owns this manager.
  action->SetBelongToManager(shared_from_this());
  m_listAction.push_back(std::move(action));
  if (listed_) return;
  if (const std::shared_ptr<ActionRegistration> registration = registration_.lock()) {
    // The action is already in the list here, so the scheduler finds a manager with work.
    if (registration->scheduler != nullptr) registration->scheduler->Activate(shared_from_this());
  }
}

void ActionManager::RemoveAction(const std::shared_ptr<BaseAction>& action) {
  if (action) action->m_bEnable = false;
}

void ActionManager::StopAllAction() { Battle::detail::RemoveAll(m_listAction, walk_); }

void ActionManager::StopAction(std::string_view label) {
  Battle::detail::RemoveFromLast(m_listAction, walk_,
                                 [&](const BaseAction& action) { return action.m_scLabel == label; });
}

void ActionManager::StopActionByName(std::string_view name) {
  Battle::detail::RemoveFromLast(m_listAction, walk_,
                                 [&](const BaseAction& action) { return action.m_scName == name; });
}

void ActionManager::UpdateLogic() {
  Battle::detail::Pass(m_listAction, walk_, [](BaseAction& action) { action.UpdateLogic(); });
}
