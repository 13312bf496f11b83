// Registers the battle field's components with the engine's component registry, so the
// battle scene and templates can author them: "Battle.BattleUpdate", "Battle.MapController",
// "Battle.HexManager", "Battle.Hexagon". Registers the engine's world components too. Safe
// to call more than once; call it before reading a catalog that names them. (A program that
// links field_components.cpp also runs it once at start-up.)
#pragma once

namespace Battle {

void RegisterFieldComponents();

}  // namespace Battle
