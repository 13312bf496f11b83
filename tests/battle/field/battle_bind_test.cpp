// The battle's bindings as scripts see them: a reference that the battle follows without a
// check refuses nil with a Lua error naming the member, so a script's mistake never reaches
// the code that would follow it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/field/battle_data.h"
#include "battle/field/table_fixture.h"
#include "lua/lua_runtime_fixture.h"

namespace {

using BattleBindTest = Korvel::Testing::LuaRuntimeTest;

// Chapter 1: one wave, every pool naming group 10 (one monster).
std::unique_ptr<table::Config> OneWaveTables() {
  // The chapter id matches the controller:InitBattleInfo(1) calls in the test's follow-ups. Those
  // need a chapter, a group and a monster that all resolve, otherwise a follow-up could fail for
  // lack of data rather than because of a nil.
  auto tables = std::make_unique<table::Config>();
  table::CheckpointDefine chapter;
  chapter.Id = 1;
  chapter.WaveNum = 1;
  chapter.PoolA = chapter.PoolB = chapter.PoolC = {10};
  tables->Add(chapter);
  tables->Add(BattleTest::Monster(1, false, 5, 2));
  tables->Add(BattleTest::Group(10, {"1,1,0,1"}));
  return tables;
}

TEST_F(BattleBindTest, ReferencesTheBattleFollowsRefuseNil) {
  // The tables stay installed for the whole test, since several follow-ups start the battle
  // information over from them.
  BattleTest::InstalledTables tables(OneWaveTables());
  // These names are globals because each case runs as a chunk of its own. One action and one route
  // are added so that index 1 exists in both lists: the cases that assign nil to [1] then
  // overwrite a real element.
  Run(R"(
    local go = Engine.SceneObject('Battle')
    update = go:AddComponent(Battle.BattleUpdate)
    map = go:AddComponent(Battle.MapController)
    controller = update._BattleController
    actions = ActionManager()
    actions:AddAction(DelayDo())
    Battle.BattleData._ActionMainManager:AddActionManager(actions)
    map.PathInfoList:Add(RouteInfo())
  )");
  // Each write is refused; the follow-up is what would then have followed the nil.
  const struct {
    const char* write;
    const char* error;
    const char* follow;
  } cases[] = {
      {"update._BattleController = nil", "member 'Battle.BattleUpdate._BattleController' cannot be nil",
       "controller:InitBattleInfo(1)"},
      {"Battle.BattleData._ActionMainManager = nil", "member 'Battle.BattleData._ActionMainManager' cannot be nil",
       "Battle.BattleData.Release() controller:FrameUpdateLogic()"},
      {"map.PathInfoList:Add(nil)", "an element of list 'Battle.MapController.PathInfoList' cannot be nil",
       "controller:InitBattleInfo(1)"},
      {"map.PathInfoList[1] = nil", "an element of list 'Battle.MapController.PathInfoList' cannot be nil",
       "controller:InitBattleInfo(1)"},
      {"actions.m_listAction[1] = nil", "an element of list 'ActionManager.m_listAction' cannot be nil",
       "actions:StopAction('none')"},
      {"actions.m_listAction:Add(nil)", "an element of list 'ActionManager.m_listAction' cannot be nil",
       "actions:UpdateLogic()"},
      {"Battle.BattleData._ActionMainManager.m_listActionMain:Add(nil)",
       "an element of list 'ActionMainManager.m_listActionMain' cannot be nil",
       "Battle.BattleData._ActionMainManager:UpdateLogic()"},
      {"Battle.BattleData.List_Enemy:Add(nil)", "an element of list 'Battle.BattleData.List_Enemy' cannot be nil",
       "controller:FrameUpdateLogic()"},
      {"Battle.BattleData.List_Bullet:Add(nil)", "an element of list 'Battle.BattleData.List_Bullet' cannot be nil",
       "controller:FrameUpdateLogic()"},
      {"Battle.BattleData.List_Tower:Add(nil)", "an element of list 'Battle.BattleData.List_Tower' cannot be nil",
       "controller:FrameUpdateLogic()"},
  };
  // The cases run in order on the same objects, so each also starts from what the earlier ones
  // left behind, including the Release in the second case.
  for (const auto& c : cases) {
    // The streamed text is evaluated only when the check fails, so on success the write runs once,
    // and on failure it runs again to show its error.
    EXPECT_NE(ErrorOf(c.write).find(c.error), std::string::npos) << c.write << " -> " << ErrorOf(c.write);
    // The follow-up walks the reference or list that the write tried to spoil. It succeeds only if
    // the refused write left the old value in place.
    EXPECT_EQ(ErrorOf(c.follow), "no error") << c.write;
    // Stepping the world lets the components run on their own as well, not just through the direct
    // calls.
    Steps(2);
  }
  // Errors raised while the world steps do not come back through ErrorOf, so the console is
  // checked for them once at the end.
  EXPECT_EQ(ConsoleErrors(), "");
  // A refused Add must not leave an empty slot behind, so the size is read from the C++ side.
  EXPECT_EQ(Battle::BattleData::List_Enemy.size(), 0u);
}

}  // namespace
