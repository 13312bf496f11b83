#include "battle/field/battle_data.h"

namespace Battle {

std::int32_t BattleData::GameLogicFrame = 0;
std::vector<std::shared_ptr<TowerAI>> BattleData::List_Tower;
std::vector<std::shared_ptr<BulletAI>> BattleData::List_Bullet;
std::vector<std::shared_ptr<EnemyAI>> BattleData::List_Enemy;
float BattleData::FixFrameLen = 0.033f;
std::shared_ptr<ActionMainManager> BattleData::_ActionMainManager =
    std::make_shared<ActionMainManager>();

void BattleData::Release() { _ActionMainManager->Release(); }

}  // namespace Battle
