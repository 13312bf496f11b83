// The timed actions of one unit (each tower, enemy and bullet owns one). A pass runs every
// enabled action in order of addition, then drops the disabled ones. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "battle/field/action_list.h"
#include "battle/field/base_action.h"

class ActionMainManager;

// A scheduler's registration, which its managers hold weakly: it ends with the scheduler or
// its Release.
struct ActionRegistration {
  ActionMainManager* scheduler = nullptr;
};

class ActionManager : public std::enable_shared_from_this<ActionManager> {
 public:
  std::vector<std::shared_ptr<BaseAction>> m_listAction;
  bool m_bEnable = true;

  bool enable() const { return m_bEnable; }
  void Setenable(bool value) { m_bEnable = value; }

  // Appends the action and makes this manager its owner; a registered manager that was out
  // of its scheduler's list for want of actions goes back in. The manager must be held by a
  // shared_ptr (it always is: units and the scheduler share it).
  void AddAction(std::shared_ptr<BaseAction> action);
  // Disables the action; it leaves the list at the end of the next pass without running.
  void RemoveAction(const std::shared_ptr<BaseAction>& action);
  // Removes every action at once, from the last to the first.
  void StopAllAction();
  // Removes at once every action whose label (or name) equals the text exactly.
  void StopAction(std::string_view label);
  void StopActionByName(std::string_view name);

  // One pass: run each enabled action (actions added meanwhile run too), then remove the
  // disabled ones from the last to the first.
  void UpdateLogic();

 private:
  friend class ActionMainManager;

  // Holds what a pass removes until it ends.
  Battle::detail::ListWalk<BaseAction> walk_;
  // The scheduler this manager was last registered with, its place in that order, and
  // whether it is in that scheduler's list.
  std::weak_ptr<ActionRegistration> registration_;
  std::uint64_t registrationOrder_ = 0;
  bool listed_ = false;
};
