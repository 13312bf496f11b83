// A plain hex grid for route-search tests and benchmarks: cells laid out and linked the way a
// loaded map lays out and links its Hexagon cells, without any scene objects.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "battle/field/route_search.h"

namespace BattleTest {

struct GridCell {
  std::array<GridCell*, 6> Neighbors{};
  bool PassFlag = true;
  float GValue = 999.0f;
  float HValue = 999.0f;
  GridCell* Father = nullptr;
  float x = 0.0f;
  float z = 0.0f;
  int PosX = 0;
  int PosY = 0;
  Battle::RouteSearchMark routeSearchMark;

  GridCell* NeighborAt(int slot) const { return Neighbors[slot]; }
  void SetFatherHexagon(GridCell* father) { Father = father; }
  GridCell* GetFatherHexagon() const { return Father; }
  float ComputeHValue(const GridCell& other) const {
    const float dx = x - other.x;
    const float dz = z - other.z;
    return std::sqrt(dx * dx + dz * dz);
  }
};

// Rows 0..mapY-1; even rows hold mapX cells, odd rows mapX+1 shifted half a cell left.
// Cells are kept in creation order and linked by the "closer than 17.42" rule.
struct HexTestGrid {
  std::vector<std::unique_ptr<GridCell>> cells;
  int mapX = 0;
  int mapY = 0;

  HexTestGrid(int width, int height) : mapX(width), mapY(height) {
    for (int i = 0; i < mapY; ++i) {
      for (int j = 0; j <= mapX; ++j) {
        if (i % 2 == 0 && j == mapX) continue;
        auto cell = std::make_unique<GridCell>();
        cell->x = 17.32f * static_cast<float>(j) - (i % 2 == 0 ? 0.0f : 8.66f);
        cell->z = -15.0f * static_cast<float>(i);
        cell->PosX = j + 1;
        cell->PosY = i + 1;
        cells.push_back(std::move(cell));
      }
    }
    // Linking by distance over the whole list is quadratic; rows two apart are never close,
    // so only the neighbouring rows are compared, in list order.
    for (auto& a : cells) {
      int slot = 0;
      for (auto& b : cells) {
        if (a == b || std::abs(a->PosY - b->PosY) > 1) continue;
        if (a->ComputeHValue(*b) < 17.42f && b->PassFlag && slot < 6) a->Neighbors[slot++] = b.get();
      }
    }
  }

  GridCell* At(int posX, int posY) const {
    for (const auto& cell : cells) {
      if (cell->PosX == posX && cell->PosY == posY) return cell.get();
    }
    return nullptr;
  }
};

}  // namespace BattleTest
