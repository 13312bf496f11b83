// One hex cell of the battle field, on the cell's scene object: whether routes may pass it
// and towers stand on it, its grid coordinates and position, its six neighbour slots, the
// bookkeeping of the last route search that reached it, and the marker placed on it. Its own
// renderer and the renderer of its child "fs" (the outline) are shown together. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>

#include "battle/field/route_search.h"
#include "engine/component.h"
#include "engine/mesh_renderer.h"
#include "engine/ref.h"
#include "engine/vector.h"

namespace Battle {

class Hexagon : public Engine::Component {
 public:
  // Predecessor in the last route search that reached the cell.
  Engine::Ref<Hexagon> Father;
  // Filled once when the map loads; empty slots stay empty.
  std::array<Engine::Ref<Hexagon>, 6> Neighbors;
  bool PassFlag = true;
  bool SetTowerFlag = true;
  float GValue = 999;
  float HValue = 999;
  // Local position under the map root.
  Engine::Vector3 Pos;
  std::int32_t PosX = 0;
  std::int32_t PosY = 0;
  // The cell's own renderer, known once the cell has first run.
  Engine::Ref<Engine::MeshRenderer> Render;
  // The route marker or terrain obstacle placed on the cell.
  Engine::Ref<Engine::SceneObject> Obj_NavObs;
  bool IsRender = true;
  // Bookkeeping of the route search; not part of the cell's state.
  RouteSearchMark routeSearchMark;

  // Shows or hides both renderers now, or when the cell first runs if it has not yet.
  void ShowRender(bool render);
  const std::array<Engine::Ref<Hexagon>, 6>& GetNeighborList() const { return Neighbors; }
  void SetFatherHexagon(Hexagon* father) { Father = Engine::Ref<Hexagon>(father); }
  Hexagon* GetFatherHexagon() const { return Father.Get(); }
  void SetCanPass(bool flag) { PassFlag = flag; }
  bool CanPass() const { return PassFlag; }
  void SetCanSetTower(bool flag) { SetTowerFlag = flag; }
  bool CanSetTower() const { return SetTowerFlag; }
  void SetgValue(float value) { GValue = value; }
  float GetgValue() const { return GValue; }
  void SethValue(float value) { HValue = value; }
  float GethValue() const { return HValue; }
  // The cost of one step.
  float ComputeGValue(const Hexagon&) const { return 1.0f; }
  // Distance between the world positions of the two cells.
  float ComputeHValue(const Hexagon& hex) const;
  void reset() {}

  Hexagon* NeighborAt(int slot) const { return Neighbors[static_cast<std::size_t>(slot)].Get(); }

  // What ComputeHValue(target) gives, bit for bit, for many cells and one target, as a route
  // search needs it: the target's world position is read once, and each cell keeps its own
  // world position, trusted while its local position and every transform above it are as
  // they were (those are checked once per search for the cells' common parent). Make one per
  // search; transforms must not change while it is in use.
  class TargetDistances {
   public:
    explicit TargetDistances(const Hexagon& target);
    float operator()(Hexagon& cell);

   private:
    Engine::Vector3 target_;
    // The parent whose transforms were last checked, and what they were then.
    const Engine::Transform* parent_ = nullptr;
    std::uint64_t placeGeneration_ = 0;
  };

 protected:
  void Start() override;

 private:
  void ApplyRender();

  // The world position as last computed, with what it was computed from: the generation of
  // the parent's transforms and the cell's own local position.
  struct CachedPosition {
    std::uint64_t placeGeneration = 0;
    Engine::Vector3 local;
    Engine::Vector3 world;
  };
  CachedPosition cachedPosition_;
};

}  // namespace Battle
