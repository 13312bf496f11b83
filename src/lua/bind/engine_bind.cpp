#include "lua/bind/engine_bind.h"

namespace Korvel::LuaBind {

// Each beside its kind of engine type (engine_<kind>_bind.cpp).
void BindEngineValues(lua_State* L);
void BindEngineObjects(lua_State* L);
void BindEngineWorld(lua_State* L);
void BindEngineWidgets(lua_State* L);
void BindEngineServices(lua_State* L);
void BindEngineAssets(lua_State* L);
void BindEngineAudio(lua_State* L);

void BindEngine(lua_State* L) {
  BindEngineValues(L);
  BindEngineObjects(L);
  BindEngineWorld(L);
  BindEngineWidgets(L);
  BindEngineServices(L);
  BindEngineAssets(L);
  BindEngineAudio(L);
}

}  // namespace Korvel::LuaBind
