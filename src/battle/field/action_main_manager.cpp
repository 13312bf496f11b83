/*
 * Runs the listed managers and keeps idle ones out of the list. A manager keeps a weak link to
 * this scheduler's registration, through which its AddAction calls Activate when it is not listed.
 * The listed_ flag must follow each entry into and out of the list, or a manager would be listed
 * twice or not come back.
 */
#include "battle/field/action_main_manager.h"

#include "battle/field/action_list.h"

ActionMainManager::ActionMainManager() : registration_(std::make_shared<ActionRegistration>(ActionRegistration{this})) {}

ActionMainManager::~ActionMainManager() {
  // A caller may still hold a locked registration, so the pointer is cleared as well as the handle
  // dropped.
  registration_->scheduler = nullptr;
  for (const std::shared_ptr<ActionManager>& manager : m_listActionMain) {
    if (manager) manager->listed_ = false;
  }
}

void ActionMainManager::Register(ActionManager& manager) {
  manager.registration_ = registration_;
  manager.registrationOrder_ = ++registrations_;
}

void ActionMainManager::AddActionManager(std::shared_ptr<ActionManager> actionManager) {
  if (!actionManager) return;
  Register(*actionManager);
  // An idle manager is only registered here; its first AddAction lists it.
  if (actionManager->m_listAction.empty()) return;
  actionManager->listed_ = true;
  m_listActionMain.push_back(std::move(actionManager));
}

void ActionMainManager::RemoveActionManager(const std::shared_ptr<ActionManager>& actionManager) {
  if (actionManager) actionManager->m_bEnable = false;
}

void ActionMainManager::Activate(std::shared_ptr<ActionManager> manager) {
  const std::uint64_t order = manager->registrationOrder_;
  // With orders 1, 2, 5 listed and 3 coming back, `at` goes from 3 to 2, just before 5.
  std::size_t at = m_listActionMain.size();
  while (at > 0 && m_listActionMain[at - 1] && m_listActionMain[at - 1]->registrationOrder_ > order) --at;
  manager->listed_ = true;
  m_listActionMain.insert(m_listActionMain.begin() + static_cast<std::ptrdiff_t>(at), std::move(manager));
  // A pass that has passed that place keeps its place: the manager runs from the next pass.
  for (Cursor* cursor = cursors_; cursor != nullptr; cursor = cursor->outer) {
    // With index 2 running and an insertion at 1, the running manager moves to 3; without the step
    // it would run twice.
    if (at <= cursor->index) ++cursor->index;
  }
}

void ActionMainManager::UpdateLogic() {
  {
    const Battle::detail::PassScope<ActionManager> running(walk_);
    Cursor cursor{0, cursors_};
    cursors_ = &cursor;
    // Unlinks the cursor on an exception too, since cursors_ would otherwise point into a finished
    // stack frame.
    struct Restore {
      Cursor*& cursors;
      Cursor* outer;
      ~Restore() { cursors = outer; }
    } restore{cursors_, cursor.outer};
    for (; cursor.index < m_listActionMain.size(); ++cursor.index) {
      ActionManager* manager = m_listActionMain[cursor.index].get();
      if (manager && manager->m_bEnable && !manager->m_listAction.empty()) manager->UpdateLogic();
    }
  }
  const std::shared_ptr<ActionRegistration>& mine = registration_;
  const auto registeredHere = [&mine](const ActionManager& manager) {
    // Compares ownership without locking: neither side orders before the other only when both
    // share one control block.
    return !manager.registration_.owner_before(mine) && !mine.owner_before(manager.registration_);
  };
  Battle::detail::RemoveWhere(
      m_listActionMain, walk_,
      [&registeredHere](const ActionManager& manager) {
        return !manager.m_bEnable || (manager.m_listAction.empty() && registeredHere(manager));
      },
      [](ActionManager& manager) {
        // With the flag cleared, the next AddAction can list the manager again.
        manager.listed_ = false;
        // A removed manager stays out, as one dropped from the list always did.
        if (!manager.m_bEnable) manager.registration_.reset();
      });
}

void ActionMainManager::Release() {
  for (const std::shared_ptr<ActionManager>& manager : m_listActionMain) {
    if (manager) manager->listed_ = false;
  }
  // Managers of the old registration can no longer reach this scheduler; the new one serves later
  // AddActionManager calls.
  registration_->scheduler = nullptr;
  registration_ = std::make_shared<ActionRegistration>(ActionRegistration{this});
  Battle::detail::RemoveAll(m_listActionMain, walk_);
}
