// The hex grid under "Battle": cells and the registry that searches routes over them.
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/field/hex_manager.h"
#include "battle/field/hexagon.h"
#include "lua/bind/component_class.h"

namespace Battle {

using Korvel::LuaBind::ComponentClass;
using Korvel::LuaBind::ComponentTarget;

// Binds the cell and its registry under the names Lua scripts use. Most entries hand the member
// straight through; lambdas step in only where the six-slot array has to become a list or an index
// needs checking.
void DeclareHexGrid(ComponentTarget target) {
  ComponentClass<Hexagon>(target, "Battle.Hexagon")
      .Base<Engine::Component>()
      .Field("Father", &Hexagon::Father)
      .Property("Neighbors", [](const Hexagon& h) {
        // A fresh list is built on each read, so changing it does not touch the cell's own slots.
        // Empty slots go in as null, which keeps the length at six and each position equal to its
        // slot number.
        std::vector<Hexagon*> neighbors;
        for (const auto& n : h.Neighbors) neighbors.push_back(n.Get());
        return neighbors;
      })
      .Authored("PassFlag", &Hexagon::PassFlag)
      .Authored("SetTowerFlag", &Hexagon::SetTowerFlag)
      .Field("GValue", &Hexagon::GValue)
      .Field("HValue", &Hexagon::HValue)
      .Field("Pos", &Hexagon::Pos)
      .Authored("PosX", &Hexagon::PosX)
      .Authored("PosY", &Hexagon::PosY)
      .Field("Render", &Hexagon::Render)
      .Field("Obj_NavObs", &Hexagon::Obj_NavObs)
      .Authored("IsRender", &Hexagon::IsRender)
      .Method("ShowRender", &Hexagon::ShowRender)
      .Method("GetNeighborList", [](const Hexagon& h) {
        // Gives the same six-entry snapshot as the property above; a change to how slots are
        // listed has to be made in both.
        std::vector<Hexagon*> neighbors;
        for (const auto& n : h.GetNeighborList()) neighbors.push_back(n.Get());
        return neighbors;
      })
      .Method("SetFatherHexagon", &Hexagon::SetFatherHexagon)
      .Method("GetFatherHexagon", &Hexagon::GetFatherHexagon)
      .Method("SetCanPass", &Hexagon::SetCanPass)
      .Method("CanPass", &Hexagon::CanPass)
      .Method("SetCanSetTower", &Hexagon::SetCanSetTower)
      .Method("CanSetTower", &Hexagon::CanSetTower)
      .Method("SetgValue", &Hexagon::SetgValue)
      .Method("GetgValue", &Hexagon::GetgValue)
      .Method("SethValue", &Hexagon::SethValue)
      .Method("GethValue", &Hexagon::GethValue)
      .Method("ComputeGValue", &Hexagon::ComputeGValue)
      .Method("ComputeHValue", &Hexagon::ComputeHValue)
      .Method("reset", &Hexagon::reset)
      .Method("NeighborAt", [](const Hexagon& h, int slot) -> Hexagon* {
        // The C++ NeighborAt indexes the array unchecked, and its cast would turn -1 into a huge
        // index. Script values are therefore checked here: 0 to 5 pass, while -1 or 6 throws.
        if (slot < 0 || slot > 5) throw std::out_of_range("neighbour slot " + std::to_string(slot) + " is outside 0..5");
        return h.NeighborAt(slot);
      });
  // GetAllHex and name2Hex are both bound to the same member, so renaming it or changing its type
  // affects both entries.
  ComponentClass<HexManager>(target, "Battle.HexManager")
      .Base<Engine::Component>()
      .Map("name2Hex", &HexManager::name2Hex)
      .Method("Init", &HexManager::Init)
      .ViewMethod("GetAllHex", &HexManager::name2Hex)
      .Method("Clear", &HexManager::Clear)
      .Method("GetHexByName", &HexManager::GetHexByName)
      .Method("SearchRoute", &HexManager::SearchRoute)
      .Method("IsRouteCanPass", &HexManager::IsRouteCanPass)
      .Method("GetRouteDis", &HexManager::GetRouteDis);
}

}  // namespace Battle
