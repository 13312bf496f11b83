#include "core/core_bind.h"

#include "lua/bind/component_class.h"

namespace Korvel {

using LuaBind::ComponentTarget;

// Beside the classes they declare.
void BindLog(lua_State* L);                         // log_bind.cpp
void DeclareFrameServices(ComponentTarget target);  // frame_services_bind.cpp

void RegisterCoreComponents() { DeclareFrameServices(ComponentTarget::Registry()); }

void BindCore(lua_State* L) {
  BindLog(L);
  DeclareFrameServices(ComponentTarget::Lua(L));
}

}  // namespace Korvel
