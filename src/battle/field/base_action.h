// A timed action run by an ActionManager once per logic frame while it is enabled. The base
// does nothing; DelayDo is the one action the battle uses. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "battle/field/action_callback.h"

class ActionManager;

class BaseAction {
 public:
  virtual ~BaseAction() = default;

  ActionCallback m_actionCallBackFunction;
  bool m_bEnable = true;
  std::string m_scLabel;
  std::string m_scName;
  // The manager the action was added to; empty until then or once that manager is gone.
  std::weak_ptr<ActionManager> m_belongToManager;

  const ActionCallback& actionCallBackFunction() const { return m_actionCallBackFunction; }
  void SetactionCallBackFunction(ActionCallback callback) {
    m_actionCallBackFunction = std::move(callback);
  }
  bool enable() const { return m_bEnable; }
  void Setenable(bool value) { m_bEnable = value; }
  const std::string& label() const { return m_scLabel; }
  void Setlabel(std::string value) { m_scLabel = std::move(value); }
  const std::string& name() const { return m_scName; }
  void Setname(std::string value) { m_scName = std::move(value); }

  void SetBelongToManager(const std::shared_ptr<ActionManager>& manager) {
    m_belongToManager = manager;
  }
  std::shared_ptr<ActionManager> GetBelongToManager() const { return m_belongToManager.lock(); }
  // Disables the action; its manager drops it at the end of its next pass.
  void RemoveSelfFromManager() { m_bEnable = false; }
  void SetLabel(std::string value) { m_scLabel = std::move(value); }

  virtual void UpdateLogic() {}
};
