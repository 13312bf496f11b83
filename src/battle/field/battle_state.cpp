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

void ResetBattleState() {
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
