/*
 * Runs the declarations of the engine's types, grouped by kind, against two targets. The component
 * groups take a ComponentTarget and run for the registry as well as for Lua; the other groups need
 * a Lua state and run only when scripts are bound. A new component group must therefore be called
 * in both functions below.
 */
#include "lua/bind/engine_bind.h"

#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

// Each beside its kind of engine type (engine_<kind>_bind.cpp).
void BindEngineValues(lua_State* L);
void BindEngineObjects(lua_State* L);
void DeclareEngineWorld(ComponentTarget target);
void DeclareEngineWidgets(ComponentTarget target);
void BindEngineServices(lua_State* L);
void BindEngineInput(lua_State* L);
void BindEngineAssets(lua_State* L);
void DeclareEngineAudio(ComponentTarget target);
void DeclareEngineAnimation(ComponentTarget target);

void RegisterEngineComponents() {
  DeclareEngineWorld(ComponentTarget::Registry());
  DeclareEngineWidgets(ComponentTarget::Registry());
  DeclareEngineAudio(ComponentTarget::Registry());
  DeclareEngineAnimation(ComponentTarget::Registry());
}

void BindEngine(lua_State* L) {
  BindEngineValues(L);
  // Objects are bound ahead of the component groups, whose classes name Component as their base.
  BindEngineObjects(L);
  DeclareEngineWorld(ComponentTarget::Lua(L));
  DeclareEngineWidgets(ComponentTarget::Lua(L));
  BindEngineServices(L);
  BindEngineInput(L);
  BindEngineAssets(L);
  DeclareEngineAudio(ComponentTarget::Lua(L));
  DeclareEngineAnimation(ComponentTarget::Lua(L));
}

}  // namespace Korvel::LuaBind
