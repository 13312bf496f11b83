// Kills, rewards and the crystal: the shares a kill pays, the crystal's damage and level,
// defeat and surrender, neutral towers, and the drops the map shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/battle_fixture.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/screen.h"
#include "engine/text.h"

namespace {

using BattleTest::Group;
using BattleTest::Walker;
using Battle::BattleData;

struct RewardsTest : BattleTest::BattleFixture {};

TEST_F(RewardsTest, KillsPayTheirShareOfTheChapterInFull) {
  // Walkers 5 and 6 carry 3 and 47 gold, 50 in all, so a chapter worth 100 gold pays 2 for each
  // point of a monster's gold. Kill 5 then pays 3 * 2 = 6, kill 6 pays 47 * 2 = 94, and the two
  // bosses bring the crystals to 2 * 5 = 10.
  monsters.push_back(Walker(5, false, 3, 1));
  monsters.push_back(Walker(6, false, 47, 1));
  groups = {Group(10, {"5,1,0,0", "6,1,0,0", "2,2,0,0"})};
  monsters[1].Gold = 0;  // the boss pays crystals only
  Start();
  EXPECT_FLOAT_EQ(battle->GoldEach, 2.0f);
  EXPECT_FLOAT_EQ(battle->CrystalEach, 5.0f);  // 10 over two bosses
  battle->KillByTower(5);
  EXPECT_FLOAT_EQ(battle->KillGoldTotal, 6.0f);
  EXPECT_FLOAT_EQ(battle->KillCrystalTotal, 0.0f) << "a non-boss pays no crystals";
  battle->KillByTower(6);
  battle->KillByTower(2);
  battle->KillByTower(2);
  EXPECT_FLOAT_EQ(battle->KillGoldTotal, 100.0f);
  EXPECT_FLOAT_EQ(battle->KillCrystalTotal, 10.0f);
  EXPECT_EQ(battle->WaveKillCount, 4);
  EXPECT_THROW(battle->KillByTower(77), Battle::BattleDataError);
  // The total is read again after the throw, because the monster's row has to be looked up before
  // any total is changed.
  EXPECT_FLOAT_EQ(battle->KillGoldTotal, 100.0f) << "nothing is paid for a monster without a row";
}

TEST_F(RewardsTest, TheCrystalFallsOnceAndPausesTheBattle) {
  chapter.CrystalBlood = 5;
  monsters[0].CrystalDamage = 5;
  Start();
  std::vector<std::int32_t> reasons;
  battle->CrystalDestory = [&reasons](std::int32_t reason) { reasons.push_back(reason); };
  // Two arrivals of 5 damage take the blood from 5 to 0 and then to -5. The second is still
  // counted and still does its damage, but defeat is announced by the first alone, so the handler
  // and the settlement line each appear once.
  battle->KillByCrystal(1);
  battle->KillByCrystal(1);
  EXPECT_EQ(battle->CrystalBlood, -5);
  EXPECT_EQ(reasons, (std::vector<std::int32_t>{2}));
  EXPECT_TRUE(battle->PauseGame);
  EXPECT_EQ(ConsoleCount("水晶结算：KillGoldTotal: 0KillCrystalTotal0"), 1u);
  EXPECT_EQ(ConsoleCount("水晶杀死怪物数量1"), 1u);
  EXPECT_EQ(ConsoleCount("水晶杀死怪物数量2"), 1u);
}

TEST_F(RewardsTest, GivingUpRaisesReasonThreeAndPauses) {
  Start();
  battle->KillGoldTotal = 12.5f;
  // A third has no exact decimal form, so it pins the number format of the log line: seven
  // significant digits, while 12.5 stays as short as it is.
  battle->KillCrystalTotal = 1.0f / 3.0f;
  std::vector<std::int32_t> reasons;
  battle->CrystalDestory = [&reasons](std::int32_t reason) { reasons.push_back(reason); };
  battle->PlayGiveUp();
  battle->PlayGiveUp();
  EXPECT_EQ(reasons, (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(battle->PauseGame);
  EXPECT_EQ(ConsoleCount("主动放弃：KillGoldTotal: 12.5KillCrystalTotal0.3333333"), 1u);
}

TEST_F(RewardsTest, TheCrystalRisesOneLevelPerUpdate) {
  Start();
  int levelUps = 0;
  battle->LevelUp = [&levelUps] { ++levelUps; };
  // 35 covers the first two thresholds together, yet a call rises one level at most. The first
  // call spends 10 and leaves 25 of 20, so the percentage passes 1 until the next call. That one
  // spends 20 and leaves 5 of 30, which is not enough for a third rise.
  battle->KillExpTotal = 35;
  struct Step {
    bool rose;
    std::int32_t level;
    float percent;
    bool max;
  };
  // Thresholds 10, 20, 30, 40 up to level 4.
  for (const Step& step : {Step{true, 2, 25.0f / 20.0f, false}, Step{true, 3, 5.0f / 30.0f, false},
                           Step{false, 3, 5.0f / 30.0f, false}}) {
    // GetCrystalLV changes the level and the percentage, so it is called once per step and before
    // either is read.
    EXPECT_EQ(battle->GetCrystalLV(), step.rose);
    EXPECT_EQ(battle->CurrentCrystalLevel, step.level);
    EXPECT_FLOAT_EQ(battle->CurrentCrystalLvPercent, step.percent);
  }
  battle->KillExpTotal = 100;
  EXPECT_TRUE(battle->GetCrystalLV());
  EXPECT_EQ(battle->CurrentCrystalLevel, 4);
  EXPECT_FALSE(battle->GetCrystalLV()) << "at the top the level stays";
  EXPECT_TRUE(battle->IsMaxLevel);
  EXPECT_EQ(battle->CurrentCrystalLevel, 4);
  EXPECT_EQ(battle->CurrentCrystalLvPercent, 1.0f);
  EXPECT_EQ(levelUps, 3);
  EXPECT_EQ(ConsoleCount("升级"), 3u);
}

TEST_F(RewardsTest, ZeroThresholdsGiveAFullLevelRatherThanNotANumber) {
  crystalUpgrade = {0, 0, 10};
  Start();
  // With no experience against a threshold of 0 the share would be 0 / 0. The level must stay and
  // the bar must read full.
  EXPECT_FALSE(battle->GetCrystalLV());
  EXPECT_EQ(battle->CurrentCrystalLvPercent, 1.0f);
  // The rise to level 2 meets the second zero threshold, where 5 / 0 would be infinite.
  battle->KillExpTotal = 5;
  EXPECT_TRUE(battle->GetCrystalLV());
  EXPECT_EQ(battle->CurrentCrystalLevel, 2);
  EXPECT_FALSE(std::isnan(battle->CurrentCrystalLvPercent) || std::isinf(battle->CurrentCrystalLvPercent));

  crystalUpgrade = {10};  // shorter than MaxLv
  Reinstall();
  // 5 of 10 is answered from the single entry there is, so a table that is too short raises its
  // error only when a rise needs the next threshold.
  battle->KillExpTotal = 5;
  EXPECT_FALSE(battle->GetCrystalLV());
  EXPECT_EQ(battle->CurrentCrystalLvPercent, 0.5f);
  battle->KillExpTotal = 15;
  EXPECT_THROW(battle->GetCrystalLV(), Battle::BattleDataError) << "the level after it has no threshold";
}

TEST_F(RewardsTest, NeutralTowersPayOnlyWhileTheirSlotIsSetAndLeaveTheirCell) {
  mapRow.SpecialHex = {"3,2,3"};
  Start();
  ASSERT_EQ(map->EnemyTowerDic.Count(), 1u);
  // KillNeutralTower has no handler yet, so this kill of brush 3 must leave the gold at zero.
  battle->KillNeutralTowerBy(3);
  EXPECT_EQ(battle->KillGoldTotal, 0.0f);

  std::vector<std::pair<std::int32_t, std::int32_t>> paid;
  battle->KillNeutralTower = [&paid](std::int32_t item, std::int32_t number) { paid.emplace_back(item, number); };
  // This is a copy of the shared pointer, not a reference into the dictionary: the entry is gone
  // once the tower breaks, and the tower is hit again further down.
  const std::shared_ptr<Battle::EnemyAI> cask = map->EnemyTowerDic.begin()->second;
  ASSERT_TRUE(cask->IsNeutralTower);
  cask->ChangeHp(1000);
  EXPECT_EQ(paid, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 60}}));
  EXPECT_EQ(battle->KillGoldTotal, 60.0f);
  const Battle::Hexagon& cell = map->CellAt({3, 2}, "test");
  EXPECT_TRUE(cell.PassFlag);
  EXPECT_TRUE(cell.SetTowerFlag);
  EXPECT_TRUE(map->EnemyTowerDic.Empty()) << "the break effect was loaded, so it left at once";
  Frames(1);
  EXPECT_TRUE(BattleData::List_Enemy.empty());
  cask->ChangeHp(1000);
  EXPECT_EQ(paid.size(), 1u) << "a destroyed tower pays once";

  // Asking for a cell whose tower has already gone is logged as an error and does not throw.
  map->DestoryNeutralTower({3, 2});
  EXPECT_EQ(ConsoleCount("中立塔不存在位置：pos(3.0, 2.0)", Engine::ConsoleEntryKind::Error), 1u);
  Render(3);
  EXPECT_EQ(map->TowerPoint->ChildCount(), 1u) << "the tower and its bar are gone; the break effect stays 6 s";
}

TEST_F(RewardsTest, ScriptsDelayedKillsWaitInGameTime) {
  groups = {Group(10, {"1,1,0,0"})};
  Start();
  // WaitAddCrystalKillRes hands back a routine that does nothing until StartRoutine gets it, while
  // WaitAddTowerKillRes is simply called.
  map->StartRoutine(map->WaitAddCrystalKillRes(1));
  map->WaitAddTowerKillRes(1);
  // Rendered frames last 1/60 s, so 3 s is frame 180 and 3.25 s is frame 195. The checks fall at
  // frames 179, 181 and 196, just around those moments. The wave has a single walker, so a kill of
  // it is worth the whole 100 gold.
  Render(179);
  EXPECT_EQ(battle->CrystalBlood, 20);
  Render(2);
  EXPECT_EQ(battle->CrystalBlood, 19) << "after 3 s";
  EXPECT_EQ(battle->KillGoldTotal, 100.0f) << "the arrival of a walker pays";
  Render(15);
  EXPECT_EQ(battle->KillGoldTotal, 200.0f) << "and the kill after 3.25 s";
}

TEST_F(RewardsTest, ANeutralTowerWhoseBreakEffectFailsStillLeaves) {
  mapRow.SpecialHex = {"3,2,3"};
  // Set before Start, which installs the tables.
  caskEffect = "no-such-effect";
  Start();
  map->DestoryNeutralTower({3, 2});
  // The tower leaves when the request for its effect is answered, and a failed request is answered
  // in the next rendered frame. If failure were not handled, the tower would stay in both lists.
  Render(1);
  EXPECT_TRUE(map->EnemyTowerDic.Empty());
  EXPECT_TRUE(BattleData::List_Enemy.empty());
}

TEST_F(RewardsTest, DropsShowCoinsThatFlyToTheCrystalAndRemoveThemselves) {
  Start();
  Engine::Transform& coins = *map->BulletPoint;
  const Engine::Vector3 at{10, 0, -5};
  struct Case {
    std::int32_t item;
    std::int32_t count;
    std::size_t coins;
  };
  // Gold: four per count; a crystal coin whatever the count; an item of another type, none.
  for (const Case& c : {Case{2, 1, 4}, Case{2, 3, 12}, Case{1, 5, 1}, Case{2001, 1, 0}}) {
    map->DropRes(at, c.item, c.count);
    EXPECT_EQ(coins.ChildCount(), c.coins) << c.item;
    // 5 s is long enough for the coins to land, and it empties the root so that the next case
    // counts from zero.
    Render(300);
    EXPECT_EQ(coins.ChildCount(), 0u) << "every coin reached the crystal and went";
  }
  // An unknown item raises a data error, unlike item 2001, which is known and merely shows no
  // coin.
  EXPECT_THROW(map->DropRes(at, 999, 1), Battle::BattleDataError);
}

struct UiRewardsTest : RewardsTest {
  Engine::RectTransform* layer = nullptr;

  void TearDown() override {
    // The resolution is process-wide, so it is put back here for the tests that follow, even when
    // the test body stopped early.
    Engine::Screen::Reset();
    RewardsTest::TearDown();
  }

  // A screen-space canvas named "Canvas" as the UI layer, 1280 x 720 with its pivot centred.
  void Canvas() {
    Engine::Screen::SetResolution(1280, 720);
    auto canvas = Engine::SceneObject::Create("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    layer = dynamic_cast<Engine::RectTransform*>(&canvas->transform());
    // A failed ASSERT leaves only this helper, not the test that called it, and Trans_Crit then
    // stays unset.
    ASSERT_NE(layer, nullptr);
    Render(1);
    battle->Trans_Crit = layer;
  }
};

TEST_F(UiRewardsTest, FloatingNumbersShowTheirValueNearTheirPointAndGo) {
  Start();
  Canvas();
  // The point is (960, 180) in pixels from the lower left corner. Measured from the centred pivot
  // that is 960 - 640 = 320 and 180 - 360 = -180.
  const Engine::Vector2 at = battle->World2UIPosition({1280 * 0.75f, 720 * 0.25f, 0});
  EXPECT_FLOAT_EQ(at.x, 320);
  EXPECT_FLOAT_EQ(at.y, -180);
  battle->CritNum(42, {1280 * 0.75f, 720 * 0.25f, 0});
  ASSERT_EQ(layer->ChildCount(), 1u);
  Engine::Transform& crit = layer->GetChild(0);
  EXPECT_EQ(crit.Find("Text")->sceneObject().GetComponent<Engine::Text>()->GetText(), "42");
  const Engine::Vector2 shown = dynamic_cast<Engine::RectTransform&>(crit).AnchoredPosition();
  // The number is scattered around its point by up to 30 units on each axis, so only the distance
  // can be checked.
  EXPECT_LE(std::abs(shown.x - at.x), 30.0f);
  EXPECT_LE(std::abs(shown.y - at.y), 30.0f);
  Render(125);
  EXPECT_EQ(layer->ChildCount(), 0u) << "gone after 2 s";
}

TEST_F(UiRewardsTest, ItemIconsShowTheirKindAndSpriteAndFlyAway) {
  Start();
  Canvas();
  struct Case {
    std::int32_t item;
    bool unit;
  };
  for (const Case& c : {Case{5, true}, Case{6, false}}) {
    map->DropRes({10, 0, -5}, c.item, 1);
    ASSERT_EQ(layer->ChildCount(), 1u) << c.item;
    Engine::Transform& icon = layer->GetChild(0);
    EXPECT_EQ(icon.Find("Unit")->sceneObject().ActiveSelf(), c.unit);
    EXPECT_EQ(icon.Find("Item")->sceneObject().ActiveSelf(), !c.unit);
    EXPECT_FLOAT_EQ(icon.LocalScale().x, 0.01f);
    Render(1);  // the atlas was not loaded yet
    // The sprite is read from the Item child in both cases, even for item 5, where that child is
    // inactive.
    const auto sprite = icon.Find("Item")->sceneObject().GetComponent<Engine::Image>()->GetSprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->name, "card");
    Render(29);
    EXPECT_FLOAT_EQ(icon.LocalScale().x, 1.0f) << "grown in 0.3 s";
    // With the 30 frames before, this makes 230 frames or about 3.8 s, past the 3 s the icon
    // lives.
    Render(200);
    EXPECT_EQ(layer->ChildCount(), 0u) << "flown to the crystal after 2 s and 1 s more";
  }
}

TEST_F(RewardsTest, GetNumIsMinusOneOrPlusOne) {
  Start();
  int minus = 0;
  for (int i = 0; i < 900; ++i) {
    const std::int32_t sign = map->GetNum();
    ASSERT_TRUE(sign == -1 || sign == 1);
    minus += sign == -1;
  }
  // 900 draws should give about 500 minus signs, with a standard deviation near 15, so both bounds
  // lie more than three deviations away. An even split would average 450 and fail the lower bound
  // about half the time.
  EXPECT_GT(minus, 450) << "odd draws of 1 to 9 come 5 times in 9";
  EXPECT_LT(minus, 560);
}

}  // namespace
