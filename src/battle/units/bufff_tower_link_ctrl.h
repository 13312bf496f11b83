// BufffTowerLinkCtrl: the component on a buff tower's model that shows its six bridges, one
// towards each neighbouring cell, each shown exactly while an attacking tower stands in that
// direction. MapController.ChekBuffTowerLink refreshes every buff tower after each placement
// and removal. Root namespace. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

namespace Battle {
class TowerAI;
}  // namespace Battle

class BufffTowerLinkCtrl : public Engine::Component {
 public:
  // The buff tower; held weakly (the tower owns the model this component is on).
  std::weak_ptr<Battle::TowerAI> m_onwer;
  // Bridge pieces 1 to 6 at indices 0 to 5: the model's children "bridge1" ... "bridge6".
  std::array<Engine::Ref<Engine::SceneObject>, 6> m_linkObjs;
  std::array<bool, 6> m_openValue{};
  // Sector thresholds in degrees.
  static constexpr std::array<std::int32_t, 6> Angle{300, 240, 180, 120, 60, -30};

  // Clears the flags, takes the tower and finds the six pieces (a missing one stays empty).
  void Init(const std::shared_ptr<Battle::TowerAI>& tower);
  // Sets the flags from the attacking towers on the neighbouring cells and shows the pieces
  // that match them.
  void CheckLink();
  // Sets the flag of the sector of `orientation` (from this tower towards a neighbour).
  void CalcuteIndex(Engine::Vector3 orientation);
};
