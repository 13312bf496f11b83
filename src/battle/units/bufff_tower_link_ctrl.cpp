/*
 * Shows the bridges of a buff tower's model that point at neighbouring attacking towers. Init must
 * run first: it binds the owner and finds the pieces. CheckLink then rebuilds the flags from the
 * map's towers, CalcuteIndex turning each neighbour's direction into one flag, and switches the
 * pieces to match.
 */
#include "battle/units/bufff_tower_link_ctrl.h"

#include <cmath>
#include <string>

#include "battle/field/map_controller.h"
#include "battle/units/tower_ai.h"
#include "engine/transform.h"

namespace {

// One hex step (17.32) squared, with a small margin.
constexpr float kNeighbourSquared = 300.0824f;

}  // namespace

void BufffTowerLinkCtrl::Init(const std::shared_ptr<Battle::TowerAI>& tower) {
  m_openValue.fill(false);
  m_onwer = tower;
  for (std::size_t i = 0; i < m_linkObjs.size(); ++i) {
    Engine::Transform* piece = transform().Find("bridge" + std::to_string(i + 1));
    m_linkObjs[i] = piece ? Engine::Ref<Engine::SceneObject>(&piece->sceneObject()) : Engine::Ref<Engine::SceneObject>();
  }
}

void BufffTowerLinkCtrl::CheckLink() {
  // Starting from all false closes the bridge of a tower that has gone since the last call.
  m_openValue.fill(false);
  const std::shared_ptr<Battle::TowerAI> owner = m_onwer.lock();
  if (Battle::MapController* map = Battle::MapController::Instance.Get()) {
    for (const auto& [pos, tower] : map->TowerDic) {
      if (!tower || tower == owner || tower->TowerType != 1 || !tower->TowerObj) continue;
      const Engine::Vector3 orientation = tower->TowerObj->transform().Position() - transform().Position();
      if (orientation.SqrMagnitude() <= kNeighbourSquared) CalcuteIndex(orientation);
    }
  }
  for (std::size_t i = 0; i < m_linkObjs.size(); ++i) {
    Engine::SceneObject* piece = m_linkObjs[i].Get();
    if (piece != nullptr && piece->ActiveSelf() != m_openValue[i]) piece->SetActive(m_openValue[i]);
  }
}

void BufffTowerLinkCtrl::CalcuteIndex(Engine::Vector3 orientation) {
  // The yaw of the rotation that turns `orientation` onto +z: the heading from +z towards +x,
  // negated, in [0, 360).
  const float heading = std::atan2(orientation.x, orientation.z) * 180.0f / 3.1415927f;
  float a = std::fmod(360.0f - heading, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  // The thresholds fall, so the first one below the angle picks the sector. A neighbour towards +x
  // has heading 90 and a = 270, which fails 300 and passes 240, setting index 1. The last, -30,
  // also catches an angle of exactly 0.
  for (std::size_t i = 0; i < Angle.size(); ++i) {
    if (a > static_cast<float>(Angle[i])) {
      m_openValue[i] = true;
      return;
    }
  }
}
