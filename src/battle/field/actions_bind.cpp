// The timed actions, which live in the root namespace and so appear to scripts as globals.
#include "battle/field/action_main_manager.h"
#include "battle/field/action_manager.h"
#include "battle/field/base_action.h"
#include "battle/field/delay_do.h"
#include "lua/bind/class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::NotNil;

// The classes are bound directly to their members, so scripts meet the same rules as C++ callers.
void BindActions(lua_State* L) {
  // The field and property forms reach the same members. m_belongToManager goes through its
  // getter, which locks the weak link. Setting it changes only that link and adds the action to no
  // list. RemoveSelfFromManager just clears m_bEnable, so enabling the action again before the
  // pass ends keeps it.
  Class<BaseAction>(L, "BaseAction")
      .Constructor<>()
      .Slot("m_actionCallBackFunction", &BaseAction::m_actionCallBackFunction)
      .Field("m_bEnable", &BaseAction::m_bEnable)
      .Field("m_scLabel", &BaseAction::m_scLabel)
      .Field("m_scName", &BaseAction::m_scName)
      .Property("actionCallBackFunction", &BaseAction::actionCallBackFunction, &BaseAction::SetactionCallBackFunction)
      .Property("enable", &BaseAction::enable, &BaseAction::Setenable)
      .Property("label", &BaseAction::label, &BaseAction::Setlabel)
      .Property("name", &BaseAction::name, &BaseAction::Setname)
      .Property("m_belongToManager", &BaseAction::GetBelongToManager, &BaseAction::SetBelongToManager)
      .Method("SetBelongToManager", &BaseAction::SetBelongToManager)
      .Method("GetBelongToManager", &BaseAction::GetBelongToManager)
      .Method("RemoveSelfFromManager", &BaseAction::RemoveSelfFromManager)
      .Method("SetLabel", &BaseAction::SetLabel)
      .Method("UpdateLogic", &BaseAction::UpdateLogic);
  // UpdateLogic is bound on the base as a pointer to a virtual method, so calling it on a derived
  // action runs that type's override.
  Class<DelayDo>(L, "DelayDo")
      .Base<BaseAction>()
      .Constructor<>()
      .Field("FixPlanTime", &DelayDo::FixPlanTime)
      .Field("FixElapseTime", &DelayDo::FixElapseTime)
      .Method("Init", &DelayDo::Init);
  // Entries written straight into m_listAction skip AddAction: they get no owner and do not wake
  // an idle manager. StopAction and StopActionByName dereference every entry they scan, so the
  // list must hold no null.
  Class<ActionManager>(L, "ActionManager")
      .Constructor<>()
      .List("m_listAction", &ActionManager::m_listAction, NotNil)
      .Field("m_bEnable", &ActionManager::m_bEnable)
      .Property("enable", &ActionManager::enable, &ActionManager::Setenable)
      .Method("AddAction", &ActionManager::AddAction)
      .Method("RemoveAction", &ActionManager::RemoveAction)
      .Method("StopAllAction", &ActionManager::StopAllAction)
      .Method("StopAction", &ActionManager::StopAction)
      .Method("StopActionByName", &ActionManager::StopActionByName)
      .Method("UpdateLogic", &ActionManager::UpdateLogic);
  // A manager put straight into m_listActionMain is not registered here, so it stays listed when
  // its actions run out. Adding a manager to a second scheduler moves its registration there.
  Class<ActionMainManager>(L, "ActionMainManager")
      .Constructor<>()
      .List("m_listActionMain", &ActionMainManager::m_listActionMain, NotNil)
      .Method("AddActionManager", &ActionMainManager::AddActionManager)
      .Method("RemoveActionManager", &ActionMainManager::RemoveActionManager)
      .Method("UpdateLogic", &ActionMainManager::UpdateLogic)
      .Method("Release", &ActionMainManager::Release);
}

}  // namespace Battle
