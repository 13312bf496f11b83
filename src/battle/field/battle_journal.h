// What happens in a battle, told as it happens, for the tools that watch one (the headless
// battle runner, replays, a server that checks a result). The wave and kill rules raise these
// events at the moment each thing happens, inside the logic frame or the completion that does
// it; the game's scripts use the controller's event slots instead. Subscribers must not
// change the battle. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "base/event.h"
#include "battle/field/monster_on_spwan.h"

namespace Battle {

class EnemyAI;
class TowerAI;

struct BattleJournal {
  // SpawnEnemy began wave `wave`.
  Korvel::Event<std::int32_t> WaveStarted;
  // The spawn check released `spawn` of wave `wave`.
  Korvel::Event<const MonsterOnSpwan&, std::int32_t> SpawnReleased;
  // The spawner created `enemy` for `spawn`, set up and in the enemy list.
  Korvel::Event<const EnemyAI&, const MonsterOnSpwan&> EnemyEntered;
  // A released enemy of wave `wave` could not be created (its model failed to load, or its
  // set-up met a data error, told in `error`); it is counted as having left play.
  Korvel::Event<const MonsterOnSpwan&, std::int32_t, const std::string&> EnemyLost;
  // KillByTower paid for monster `monsterId`; `enemy` is the unit that died, or null when the
  // kill came from elsewhere (a script's delayed kill).
  Korvel::Event<const EnemyAI*, std::int32_t> EnemyKilled;
  // KillByCrystal took `damage` from the crystal, leaving it `blood`; `enemy` as above.
  Korvel::Event<const EnemyAI*, std::int32_t, std::int32_t, std::int32_t> EnemyArrived;
  // A tower was created on its cell and registered (TowerDic, List_Tower).
  Korvel::Event<const TowerAI&> TowerSet;
  // SetTower refused a drop of tower kind `towerId`; `reason` says why.
  Korvel::Event<std::int32_t, const std::string&> TowerRefused;
  // RemoveTower took the tower off its cell.
  Korvel::Event<const TowerAI&> TowerRemoved;
  // The tower fired `bullets` bullets (a beam is one).
  Korvel::Event<const TowerAI&, std::int32_t> Shot;
  // A bullet of `tower` (null once the tower is gone) hit `enemy` for `damage`, of which
  // `dealt` came off its health; `crit` when it was a critical hit.
  Korvel::Event<const TowerAI*, const EnemyAI&, float, bool, float> Hit;
  // A bullet of `tower` gave `enemy` the buff of kind `kind` (an EnumBuffType value).
  Korvel::Event<const TowerAI&, const EnemyAI&, std::int32_t> BuffGiven;
  // A logic frame is about to run: LogicFrameCount still holds the frame before it. A player's
  // inputs for the coming frame go in here.
  Korvel::Event<> LogicFrameStarting;
  // A logic frame has ended (after the towers).
  Korvel::Event<> LogicFrameEnded;
};

}  // namespace Battle
