/*
 * Gathers the battle's declarations for two uses: the component registry and a Lua state.
 * Component classes have one Declare function that takes either target, so both uses share a
 * single description; the Bind functions serve Lua only.
 */
#include "battle/field/battle_bind.h"

#include "lua/bind/component_class.h"
#include "lua/bind/engine_bind.h"

namespace Battle {

using Korvel::LuaBind::ComponentTarget;

// Beside the classes they declare.
void BindActions(lua_State* L);                       // actions_bind.cpp
void DeclareBattleController(ComponentTarget target);  // battle_controller_bind.cpp
void BindUnits(lua_State* L);                         // units/units_bind.cpp
void BindEnemies(lua_State* L);                       // units/enemy_ai_bind.cpp
void BindEnemyBuffs(lua_State* L);                    // units/enemy_buff_bind.cpp
void BindUnitEffects(lua_State* L);                   // units/unit_effects_bind.cpp
void DeclareBloodBar(ComponentTarget target);         // units/unit_effects_bind.cpp
void DeclareHexGrid(ComponentTarget target);          // hexagon_bind.cpp
void DeclareMap(ComponentTarget target);              // map_controller_bind.cpp
void BindMath(lua_State* L);                          // units/xmath_bind.cpp
void DeclareLinks(ComponentTarget target);            // units/xmath_bind.cpp

// The five battle components here are declared again in BindBattle with a Lua target; a new
// component needs a line in both to be known to both.
void RegisterFieldComponents() {
  Korvel::LuaBind::RegisterEngineComponents();
  DeclareBattleController(ComponentTarget::Registry());
  DeclareHexGrid(ComponentTarget::Registry());
  DeclareMap(ComponentTarget::Registry());
  DeclareBloodBar(ComponentTarget::Registry());
  DeclareLinks(ComponentTarget::Registry());
}

// Fills only the given state and leaves the registry alone, so each new Lua state needs its own
// call.
void BindBattle(lua_State* L) {
  BindActions(L);
  DeclareBattleController(ComponentTarget::Lua(L));
  BindUnits(L);
  DeclareBloodBar(ComponentTarget::Lua(L));
  BindEnemyBuffs(L);
  BindUnitEffects(L);
  BindEnemies(L);
  DeclareHexGrid(ComponentTarget::Lua(L));
  DeclareMap(ComponentTarget::Lua(L));
  BindMath(L);
  DeclareLinks(ComponentTarget::Lua(L));
}

}  // namespace Battle
