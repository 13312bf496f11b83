// The battle's scheduler of timed actions: the registered ActionManagers that hold actions,
// run once per logic frame in order of registration. The one instance is
// BattleData::_ActionMainManager. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/action_list.h"
#include "battle/field/action_manager.h"

class ActionMainManager {
 public:
  // The managers that hold actions, in order of registration. A registered manager without
  // actions leaves at the end of a pass and comes back, at its place, with its next action,
  // so a pass visits only managers with work.
  std::vector<std::shared_ptr<ActionManager>> m_listActionMain;

  ActionMainManager();
  ~ActionMainManager();
  ActionMainManager(const ActionMainManager&) = delete;
  ActionMainManager& operator=(const ActionMainManager&) = delete;

  void AddActionManager(std::shared_ptr<ActionManager> actionManager);
  // Disables the manager; it leaves the list at the end of the next pass, for good.
  void RemoveActionManager(const std::shared_ptr<ActionManager>& actionManager);
  // One pass: run each enabled manager, then remove the disabled ones and those left without
  // actions, from the last.
  void UpdateLogic();
  // Removes every manager at once, from the last to the first, and forgets every registration.
  void Release();

 private:
  friend class ActionManager;

  // The index of a pass that runs, for the managers that come back meanwhile.
  struct Cursor {
    std::size_t index = 0;
    Cursor* outer = nullptr;
  };

  // Lists a registered manager that gained an action at its place in registration order.
  void Activate(std::shared_ptr<ActionManager> manager);
  void Register(ActionManager& manager);

  std::shared_ptr<ActionRegistration> registration_;
  std::uint64_t registrations_ = 0;
  Cursor* cursors_ = nullptr;
  // Holds what a pass removes until it ends.
  Battle::detail::ListWalk<ActionManager> walk_;
};
