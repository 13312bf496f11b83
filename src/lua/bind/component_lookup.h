// Finding components from scripts by bound class: GetComponent(Engine.Button) or
// GetComponent("Engine.Button") matches a component whose class is that class or derives from
// it, as the bridge knows the classes; AddComponent creates one through the engine's
// component registry by the same name. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/scene_object.h"
#include "lua/bind/class.h"
#include "lua/bind/function.h"

namespace Korvel::LuaBind {

// A bound class named by a Lua argument (its class table or its dotted name).
struct BoundClassArg {
  const ClassInfo* cls = nullptr;
  BridgeState* state = nullptr;
};

Engine::Component* FindComponent(const Engine::SceneObject& object, BoundClassArg type);
std::vector<Engine::Component*> FindComponents(const Engine::SceneObject& object, BoundClassArg type);
Engine::Component* FindComponentInChildren(const Engine::SceneObject& object, BoundClassArg type,
                                           bool includeInactive);
// Throws std::invalid_argument when no authorable component type has that name.
Engine::Component* AddRegisteredComponent(Engine::SceneObject& object, BoundClassArg type);

// False for a bridge instance whose object has been destroyed; true for anything else.
bool IsLive(const LuaRef& value);

template <>
struct Stack<BoundClassArg> {
  static bool Check(lua_State* L, int i) { return ClassNamedBy(L, i) != nullptr; }
  static BoundClassArg Get(lua_State* L, int i, const char* what) {
    const ClassInfo* cls = ClassNamedBy(L, i);
    if (!cls) {
      if (lua_type(L, i) == LUA_TSTRING) {
        throw LuaError(ArgumentError(what, i, std::string("no bound class named '") + lua_tostring(L, i) + "'"));
      }
      throw LuaError(BadArgument(what, "class or class name", L, i));
    }
    return {cls, StateOf(L)};
  }
  static std::string Name() { return "class"; }
};

}  // namespace Korvel::LuaBind
