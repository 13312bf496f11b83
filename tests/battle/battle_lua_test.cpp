// The battle units as the game's scripts reach them: a script fills the controller's event
// slots, starts a wave, steps it, reads the enemies, their agents, buffs and effects, kills one
// and reads the totals, all under the names of the battle's own classes.
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_fixture.h"
#include "battle/units/tower_fixture.h"
#include "core/launch/install.h"
#include "lua/lua_environment.h"
#include "lua/lua_manager.h"

namespace {

using BattleTest::Group;

struct BattleLuaTest : BattleTest::BattleFixture {
  void SetUp() override {
    Korvel::InstallSystem();
    BattleFixture::SetUp();
  }
  // Lua errors (a failed assert) come out as exceptions with the script's message.
  void Run(const std::string& code) { Korvel::LuaManager::Instance()->LuaEnv()->DoString(code, "battle"); }
};

// A whole wave passes through Lua here: the slots are filled before SpawnEnemy so that no event is
// missed, then frames are stepped by hand, the one enemy is slowed and killed, and the totals are
// read. NextWave reads battle.CurrentWave when it is called, so "next 2" also shows that the wave
// number had already advanced by then.
TEST_F(BattleLuaTest, ScriptsDriveAWaveThroughTheBoundClasses) {
  // Two waves are needed so that killing the only enemy of the first calls NextWave. PassGame is
  // filled too, and its absence from the recorded events shows that the battle has not ended yet.
  chapter.WaveNum = 2;
  chapter.WaveItem = {"1,1"};
  chapter.Items = {"2001"};
  groups = {Group(10, {"1,1,0,0"}), Group(11, {"2,1,0,0"})};
  Start();
  // The speed-down effect is checked right after AddBuff, but the speed itself, 10 before and 6
  // after, is checked only once another logic frame has run. ChangeHp takes a positive amount as
  // damage, so 100 kills the walker, and its 5 points at 4 gold each make the total of 20.
  Run(R"(
    local battle = Battle.BattleUpdate.Instance._BattleController
    events = {}
    battle.NextWave = function() events[#events + 1] = "next " .. battle.CurrentWave end
    battle.PassGame = function() events[#events + 1] = "pass" end
    battle.GetRewardItem = function(item) events[#events + 1] = "item " .. item end
    battle:SpawnEnemy()
    assert(battle.StartSpawn and #battle.OneWaveSpawn == 1 and battle.OneWaveSpawn[1].itemId == 2001)
    local troop = Battle.GroupInfo()
    troop.Count = 3
    assert(troop.Count == 3 and Battle.EnumResourceType.Gold == 2)
    for _ = 1, 6 do battle:FrameUpdateLogic() end

    local enemy = Battle.BattleData.List_Enemy[1]
    assert(enemy.CurrentStatus == Battle.EnumEnemyStatus.Run, "walking")
    assert(enemy.agent.speed == 10 and #enemy.agent.ListRealMovePath == 10 and #enemy.agent.ListPath == 8)
    assert(enemy.BloodBar.alwaysShow and enemy.BloodBar.HiddenTime == 3)
    enemy.BuffCtr.SlowDownBuffCount = 3
    enemy.BuffCtr:AddBuff(Battle.EnumBuffType.SlowDown, 2, 0, 100, 1, 1)
    assert(enemy.EffectCtr.m_curEffect == MonsterEffectType.SpeedDown)
    assert(EnemyEffectCtrl.Color_Name == "_RimColor")
    battle:FrameUpdateLogic()
    assert(math.abs(enemy.agent.speed - 6) < 1e-5, "slowed to " .. enemy.agent.speed)
    enemy:ChangeHp(100)
    assert(enemy.CurrentStatus == Battle.EnumEnemyStatus.Death and enemy.HasLeftPlay)
    -- 100 gold over a walker of 5 and a boss of 20: 4 a point.
    assert(battle.KillGoldTotal == 20, "gold " .. battle.KillGoldTotal)
    assert(battle.GetItems[2001] == 1)
    assert(battle.CurrentWave == 2)
    -- The kill is paid (and the next wave started) before the item is told.
    assert(table.concat(events, ", ") == "next 2, item 2001", table.concat(events, ", "))
  )");
}

struct TowerLuaTest : BattleTest::TowerFixture {
  void SetUp() override {
    // Overriding SetUp replaces the base fixture's version, so it has to be called explicitly
    // after the system is installed.
    Korvel::InstallSystem();
    TowerFixture::SetUp();
  }
  // Successive calls share one Lua environment: globals such as gunCell and waitAttack last from
  // one chunk to the next, while locals end with their chunk.
  void Run(const std::string& code) { Korvel::LuaManager::Instance()->LuaEnv()->DoString(code, "towers"); }
};

TEST_F(TowerLuaTest, ScriptsPlaceSelectAndRemoveTowersAndUseTheMathHelpers) {
  StartTowers();
  // The two cells are neighbours in the same row, which lets the buff tower on (3, 2) link to the
  // gun on (4, 2).
  const Engine::Vector3 buffCell = ScreenOf(3, 2), gunCell = ScreenOf(4, 2);
  // The point reaches Lua as source text: std::to_string writes six decimals, and z is given as 0.
  Run("buffCell = Engine.Vector3(" + std::to_string(buffCell.x) + ", " + std::to_string(buffCell.y) + ", 0)");
  Run("gunCell = Engine.Vector3(" + std::to_string(gunCell.x) + ", " + std::to_string(gunCell.y) + ", 0)");
  // The gun's damage goes from 8 to 12 (8 * 1.5) while the buff tower stands and must return to 8,
  // with its buff entry back at 0, once that tower is removed. The helper checks sit on their
  // limits: a quarter turn of (1, 0, 0) about y gives z = -1, RealEqual accepts a difference of
  // 0.00009 but not 0.0001, rectangles that only share an edge do not intersect, and a curve at 1
  // has reached its end point.
  Run(R"(
    local battle = Battle.BattleUpdate.Instance._BattleController
    local map = Battle.MapController.Instance
    removed = {}
    battle.DestoryTower = function(towerId, level, id) removed[#removed + 1] = towerId end
    map:ShowTower(200)
    assert(map.Obj_Show and not map.Obj_Show.activeSelf)
    assert(battle:DragTower(gunCell) and map.Obj_Show.activeSelf)
    assert(battle:SetTower(1, 200, 2, gunCell))
    assert(not battle:SetTower(2, 200, 1, gunCell), "occupied")
    assert(battle:SetTower(3, 210, 1, buffCell))
    map:DestoryShowTower()
    local gun = Battle.BattleData.List_Tower[1]
    assert(gun.TowerId == 200 and gun.TowerLv == 2 and gun.Damage == 8 * 1.5)
    assert(gun.AttackType == Battle.EnumTowerAttackType.NormalAttack and gun.BuffIDDic[1] == 1)
    assert(Battle.EnumFlyType.Parabola == 2)
    local buff = Battle.BattleData.List_Tower[2]
    assert(buff.TowerObj:GetComponent("BufffTowerLinkCtrl"):GetOpenValue(1), "bridge 2 towards the gun")
    battle.CurrentDeletHexagon = map.AllHexagonDic[buff.PosXY]
    map:RemoveTower()
    assert(#removed == 1 and removed[1] == 210 and gun.BuffIDDic[1] == 0 and gun.Damage == 8)
    local p = gun:RotateRound(Engine.Vector3(1, 0, 0), Engine.Vector3(0, 0, 0), Engine.Vector3(0, 1, 0), 90)
    assert(math.abs(p.z + 1) < 1e-5, "turned to " .. tostring(p))
    assert(XMath.RealEqual(1, 1.00009) and not XMath.RealEqual(1, 1.0001))
    assert(not XMath.Intersect(Engine.Rect(0, 0, 1, 1), Engine.Rect(1, 0, 1, 1)))
    assert(XOffsetFly.BezierFly(Engine.Vector3(0, 0, 0), Engine.Vector3(4, 8, 0), Engine.Vector3(8, 0, 4), 1).z == 4)
    assert(XMath.RandomChoose(2, 2) == 2)
    waitAttack = gun:WaitAttack()
    assert(waitAttack.IsRunning and waitAttack.Status == Engine.RoutineStatus.Waiting)
  )");
  // The routine is still waiting when its chunk returns. This step lets it finish, and the next
  // chunk finds it again only because waitAttack is a global.
  Render(1);
  Run("assert(waitAttack.Status == Engine.RoutineStatus.Done, tostring(waitAttack.Status))");
}

}  // namespace
