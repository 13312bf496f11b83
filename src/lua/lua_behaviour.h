// LuaBehaviour: the component that gives a scene object its Lua view module. Once the
// scripts have set LuaManager.Ready, it requires `Script` and calls the function the module
// returns with a view table (the bound components, "gameObject", "transform", "behaviour")
// and the table `Args` evaluates to; the result is the object's script instance. The module
// drives the object through named callbacks: "OnEnable", "OnDisable", "OnDestroy" are called
// at those moments; "Update", "LateUpdate", "FixedUpdate" are subscribed to UpdateManager's
// events while the component is enabled. Authorable as "Korvel.LuaBehaviour". Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/event.h"
#include "base/ordered_map.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "lua/bind/function.h"
#include "lua/component_bind_field.h"

namespace Korvel {

class LuaBehaviour : public Engine::Component {
 public:
  // The module to require, e.g. "ui.shop_view"; empty: the component does nothing itself.
  std::string Script;
  // Lua table constructor text, e.g. "{ id = 3 }"; empty: no argument table.
  std::string Args;
  std::vector<ComponentBindField> ComponentBindList;

  // Requires `script` and calls its constructor with a new view table (filled by Collect)
  // and `args`; keeps and returns what it returns. Lua errors throw LuaError.
  LuaBind::LuaRef ExecuteScript(const std::string& script, std::optional<LuaBind::LuaTable> args);
  // Sets view[name] for every bind entry in order, then "gameObject", "transform" and
  // "behaviour", which win over bound names that collide with them.
  void Collect(const LuaBind::LuaTable& view);

  // Replaces the callback under `name`; tick names are subscribed at once when enabled.
  void RegisterCallback(const std::string& name, std::function<void()> callback);
  // Removes the callback under `name` (unsubscribing a tick); unknown names are ignored.
  void RemoveCallback(const std::string& name);
  void RemoveAllCallback();
  bool HasCallback(const std::string& name) const { return callbackDict_.ContainsKey(name); }

  // The instance the constructor returned; empty until it has run.
  const LuaBind::LuaRef& ScriptInstance() const { return scriptInstance_; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Callback {
    std::function<void()> function;
    Event<>::SubscriptionId subscription = 0;  // 0: not subscribed
  };

  Engine::Routine StartUp();
  // Calls the callback under `name`, if any.
  void Notify(const std::string& name);
  void Subscribe(const std::string& name, Callback& callback);
  void Unsubscribe(const std::string& name, Callback& callback);

  LuaBind::LuaRef scriptInstance_;
  OrderedMap<std::string, Callback> callbackDict_;
};

}  // namespace Korvel
