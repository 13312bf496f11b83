#include "mvvm/mvvm_bind.h"

#include "lua/bind/component_class.h"

namespace Korvel::MVVM {

void RegisterMvvmComponents() { DeclareWatcherModel(LuaBind::ComponentTarget::Registry()); }

void BindMvvm(lua_State* L) { DeclareWatcherModel(LuaBind::ComponentTarget::Lua(L)); }

}  // namespace Korvel::MVVM
