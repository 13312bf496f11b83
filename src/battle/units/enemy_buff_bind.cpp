// The enemy buffs under "Battle": the kinds, one timed buff, and the holder.
#include "battle/units/buff_info.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enum_buff_type.h"
#include "lua/bind/class.h"

namespace Battle {

using Korvel::LuaBind::Class;
using Korvel::LuaBind::Enum;
using Korvel::LuaBind::NotNil;

// The strings are the names scripts use, so a C++ member can be renamed behind them, but a changed
// string breaks the scripts that use it. The holder's private Advance and CheckWorkBuffFor are not
// bound; scripts step a holder through UpdateFrameLogic, which reads the pause itself.
void BindEnemyBuffs(lua_State* L) {
  // AddBuff takes its kind as a plain integer matching these values; of them it acts on SlowDown,
  // Dizzy and Burn and drops the rest.
  Enum<EnumBuffType>(L, "Battle.EnumBuffType")
      .Value("Damage", EnumBuffType::Damage)
      .Value("AttackSpeed", EnumBuffType::AttackSpeed)
      .Value("Crit", EnumBuffType::Crit)
      .Value("Range", EnumBuffType::Range)
      .Value("DoubleBullet", EnumBuffType::DoubleBullet)
      .Value("ReflectBullet", EnumBuffType::ReflectBullet)
      .Value("PassBullet", EnumBuffType::PassBullet)
      .Value("SlowDown", EnumBuffType::SlowDown)
      .Value("Dizzy", EnumBuffType::Dizzy)
      .Value("Burn", EnumBuffType::Burn)
      .Value("ExplodeRange", EnumBuffType::ExplodeRange)
      .Value("BuffTime", EnumBuffType::BuffTime)
      .Value("Blood", EnumBuffType::Blood);
  Class<BuffInfo>(L, "Battle.BuffInfo")
      .Constructor<>()
      .Field("Id", &BuffInfo::Id)
      .Field("TowerId", &BuffInfo::TowerId)
      .Field("TowerLv", &BuffInfo::TowerLv)
      .Field("BuffId", &BuffInfo::BuffId)
      .Field("Time", &BuffInfo::Time)
      .Field("DamageTime", &BuffInfo::DamageTime)
      .Field("OriginSpeed", &BuffInfo::OriginSpeed);
  // EnemyInfo is a weak_ptr, so it goes through a getter and a setter instead of Field: reading
  // locks it and yields an empty pointer once the enemy is gone, and assigning it from a script
  // does not make the holder keep the enemy alive.
  Class<EnemyBuff>(L, "Battle.EnemyBuff")
      .Constructor<>()
      .Property(
          "EnemyInfo", [](const EnemyBuff& buff) { return buff.EnemyInfo.lock(); },
          [](EnemyBuff& buff, const std::shared_ptr<EnemyAI>& enemy) { buff.EnemyInfo = enemy; })
      .Map("BurnbuffDic", &EnemyBuff::BurnbuffDic)
      .List("BurnList", &EnemyBuff::BurnList, NotNil)
      .Field("SlowDownBuff", &EnemyBuff::SlowDownBuff)
      .Field("DizzyBuff", &EnemyBuff::DizzyBuff)
      .Field("TimeBuffCount", &EnemyBuff::TimeBuffCount)
      .Field("SlowDownBuffCount", &EnemyBuff::SlowDownBuffCount)
      .Field("BurnBuffCount", &EnemyBuff::BurnBuffCount)
      .Field("DizzyBuffTime", &EnemyBuff::DizzyBuffTime)
      .Method("Init", &EnemyBuff::Init)
      .Method("AddBuff", &EnemyBuff::AddBuff)
      .Method("UpdateFrameLogic", &EnemyBuff::UpdateFrameLogic)
      .Method("CheckWorkBuff", &EnemyBuff::CheckWorkBuff)
      .Method("Start", &EnemyBuff::Start);
}

}  // namespace Battle
