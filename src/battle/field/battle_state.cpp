#include "battle/field/battle_state.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/hex_manager.h"
#include "battle/field/map_controller.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/tower_ai.h"
#include "engine/runtime.h"

namespace Battle {
namespace {

constexpr float kFixFrameLen = 0.033f;

// Every search over the battle's hex cells draws its stamps from here.
std::uint64_t hexRouteStamps = 0;

}  // namespace

std::int32_t BattleData::GameLogicFrame = 0;
std::vector<std::shared_ptr<TowerAI>> BattleData::List_Tower;
std::vector<std::shared_ptr<BulletAI>> BattleData::List_Bullet;
std::vector<std::shared_ptr<EnemyAI>> BattleData::List_Enemy;
float BattleData::FixFrameLen = kFixFrameLen;
std::shared_ptr<ActionMainManager> BattleData::_ActionMainManager = std::make_shared<ActionMainManager>();
Engine::RandomStream BattleData::OutcomeRandom;
Engine::RandomStream BattleData::CosmeticRandom;

Engine::Ref<MapController> MapController::Instance;
Engine::Ref<BattleUpdate> BattleUpdate::Instance;

RouteSearch<Hexagon> HexManager::routeSearch{hexRouteStamps};

namespace {

// A beam and its enemy hold each other (the enemy's effects keep the beam's hit effect), and a
// tower its beams and targets: units dropped from the lists without their battle's end would
// keep each other alive. Their references are let go first.
void LetGoOfEachOther() {
  for (const auto& tower : BattleData::List_Tower) {
    if (!tower) continue;
    tower->LineFollowBulletList.clear();
    tower->EnemyListInRange.clear();
    tower->EnemyListUnderAttack.clear();
    tower->Target = nullptr;
  }
  for (const auto& bullet : BattleData::List_Bullet) {
    if (!bullet) continue;
    bullet->PointBulletTarget = nullptr;
    bullet->targetList.clear();
  }
  for (const auto& enemy : BattleData::List_Enemy) {
    if (enemy && enemy->EffectCtr) enemy->EffectCtr->m_laserHit.Clear();
  }
}

// Destroyed before the lists above (it is made after them): the process's last battle lets go
// the same way at exit.
struct LastBattleRelease {
  ~LastBattleRelease() { LetGoOfEachOther(); }
} lastBattleRelease;

}  // namespace

void ResetBattleState() {
  LetGoOfEachOther();
  BattleData::List_Tower.clear();
  BattleData::List_Bullet.clear();
  BattleData::List_Enemy.clear();
  BattleData::Release();
  BattleData::FixFrameLen = kFixFrameLen;
  BattleData::SeedRandom(0);
  MapController::Instance.Reset();
  BattleUpdate::Instance.Reset();
  HexManager::routeSearch.openList.clear();
  HexManager::routeSearch.openHead = 0;
  HexManager::routeSearch.closeList.clear();
  hexRouteStamps = 0;
}

namespace {

// Runtime::WorldReset is defined (in runtime.h, included above) before this, so it exists by
// the time this subscribes.
[[maybe_unused]] const auto resetOnNewWorld = Engine::Runtime::WorldReset.Add(&ResetBattleState);

}  // namespace

}  // namespace Battle
