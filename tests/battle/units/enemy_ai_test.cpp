/*
 * Walks enemies along the map's route and checks their steps, turns, animation, damage, death and
 * arrival, down to exact positions and rotation bits. Most tests start the battle, queue a wave
 * and step logic frames; a few build an enemy or its move agent by hand to reach set-up errors or
 * special routes. Table rows, groups and routes are changed before the battle starts, because
 * starting it is what puts them to use. Logic frames move, kill and remove enemies, while render
 * frames deliver delayed assets and dispose of objects, so the order and number of the two kinds
 * matter in the checks.
 */
#include "battle/units/enemy_ai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/same_bits.h"
#include "battle/battle_fixture.h"
#include "battle/field/table_text.h"
#include "battle/units/blood_bar.h"
#include "battle/units/monster_move_agent.h"

namespace {

using BattleTest::Group;
using BattleTest::Walker;
using Battle::BattleData;
using Battle::EnumEnemyStatus;
using Engine::Vector3;

struct EnemyTest : BattleTest::BattleFixture {
  // One enemy of monster `monster` released in the first logic frame.
  std::shared_ptr<Battle::EnemyAI> SpawnOne(std::int32_t monster = 1) { return BattleFixture::SpawnOne(monster, 1); }
  // Counts whatever hangs under the bullet point, so tests without flying bullets can read it as
  // the number of coins.
  std::size_t Coins() const { return map->BulletPoint->ChildCount(); }
};

TEST_F(EnemyTest, AFreshEnemyStandsForFourLogicFramesThenWalks) {
  const auto enemy = SpawnOne();
  ASSERT_TRUE(enemy);
  EXPECT_EQ(enemy->UnitObj->Name(), "0");
  EXPECT_TRUE(enemy->UnitObj->ActiveSelf());
  EXPECT_EQ(enemy->LogicPosition, (Vector3{-60, 0, 0})) << "60 to the left of the first cell";
  EXPECT_EQ(enemy->_Animation->currentStateName(), "Stand");
  // SpawnOne has already used the first logic frame; three more make the four standing ones, and
  // the frame after them takes the first step.
  Frames(3);
  EXPECT_EQ(enemy->LogicPosition, (Vector3{-60, 0, 0}));
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Stand);
  Frames(1);
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Run);
  // One step is speed times frame length, 10 x 0.033 = 0.33, which puts the enemy at -59.67.
  EXPECT_FLOAT_EQ(enemy->LogicPosition.x, -60 + 10 * 0.033f);
  EXPECT_EQ(enemy->_Animation->currentStateName(), "Run");
  // Five frames have run since the release: one in SpawnOne, three standing, one walking. Standing
  // time counts too.
  EXPECT_FLOAT_EQ(enemy->m_audioTimeTemp, 5 * 0.033f) << "idle sounds count logic time";
  ASSERT_TRUE(enemy->BloodBar);
  EXPECT_TRUE(enemy->BloodBar->alwaysShow);
  EXPECT_EQ(enemy->BloodBar->sceneObject().Name(), "0_bloodBar");
  EXPECT_EQ(enemy->BloodBar->transform().GetChild(0).LocalPosition(), (Vector3{0, 8, 0}));
}

TEST_F(EnemyTest, AFastEnemySnapsOntoEveryPointAndNeverSkipsOne) {
  monsters.push_back(Walker(3));
  monsters.back().MoveSpeed = 600;  // 19.8 a frame, more than the 17.32 between cells
  const auto enemy = SpawnOne(3);
  ASSERT_TRUE(enemy);
  const std::vector<Vector3>& points = enemy->agent->ListRealMovePath;
  // The first cell is at x = 0 and the cells are 17.32 apart, so the crystal lies at 8 x 17.32 =
  // 138.56.
  ASSERT_EQ(points.size(), 10u);  // start, eight cells, the crystal
  EXPECT_EQ(points.back(), (Vector3{138.56f, 0, 0}));
  std::vector<Vector3> reached;
  // Index 9 is the last of the ten points; the limit of 40 frames stops the loop if the enemy gets
  // stuck.
  for (int frame = 0; frame < 40 && enemy->agent->MoveIndex < 9; ++frame) {
    const std::int32_t before = enemy->agent->MoveIndex;
    Frames(1);
    // A step longer than the gap must end on the next point and drop the rest of its length, not
    // carry it over to the point after.
    ASSERT_LE(enemy->agent->MoveIndex - before, 1);
    if (enemy->agent->MoveIndex > before) reached.push_back(enemy->LogicPosition);
  }
  // Compared exactly: the enemy has to take over the point's own coordinates, not come close to
  // them.
  EXPECT_EQ(reached, std::vector<Vector3>(points.begin() + 1, points.end()));
}

TEST_F(EnemyTest, TheDoorSideSetsTheStartPoint) {
  Start();
  struct Case {
    std::int32_t pathDir;
    Vector3 start;
  };
  // The first cell is at the origin, so each start is the door's offset itself; 0 means no offset.
  for (const Case& c : {Case{1, {-60, 0, 0}}, Case{2, {0, 0, 60}}, Case{3, {60, 0, 0}}, Case{0, {0, 0, 0}}}) {
    // A copy, because the map's own route is shared and must keep its direction for the next case.
    auto route = std::make_shared<RouteInfo>(*map->PathInfoList.front());
    route->PathDir = c.pathDir;
    auto enemy = std::make_shared<Battle::EnemyAI>();
    auto agent = std::make_shared<Battle::MonsterMoveAgent>();
    // Linked before InitPathInfo, which also writes the start point into the enemy's logic
    // position.
    agent->_EnemyAI = enemy;
    agent->InitPathInfo(route);
    EXPECT_EQ(agent->ListRealMovePath.front(), c.start) << c.pathDir;
    EXPECT_EQ(enemy->LogicPosition, c.start);
    EXPECT_TRUE(agent->isStopped);
  }
}

TEST_F(EnemyTest, SetUpChecksItsDataBeforeItChangesAnything) {
  monsters.push_back(BattleTest::Walker(5));
  // Two entries fill indexes 0 and 1; set-up reads index 2, which is the "entry 2" of the message.
  monsters.back().DeadEffectOffsetPos = {0, 2};
  Start();
  struct Case {
    std::int32_t monster;
    std::int32_t path;
    const char* message;
  };
  for (const Case& c : {Case{5, 1, "MonsterDefine 5: DeadEffectOffsetPos has 2 entries; entry 2 is needed"},
                        Case{1, 7, "map 1 has no route with PathId 7"},
                        Case{77, 1, "no MonsterDefine row with id 77"}}) {
    auto enemy = std::make_shared<Battle::EnemyAI>();
    try {
      enemy->InitEnemy(Engine::SceneObject::Create("unit"), {}, {}, 10, 10, c.monster, 0, c.path);
      // Reached only when nothing was thrown; it records a failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.message;
    } catch (const Battle::BattleDataError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // The members still being empty shows that the checks came before the first assignment, so a
    // failed set-up leaves no half-built enemy.
    EXPECT_FALSE(enemy->agent || enemy->_ActionManager || enemy->StartCheck) << c.message;
  }
  // A route without cells, or one through a cell the map lacks.
  auto agent = std::make_shared<Battle::MonsterMoveAgent>();
  auto empty = std::make_shared<RouteInfo>();
  EXPECT_THROW(agent->InitPathInfo(empty), Battle::BattleDataError);
  auto outside = std::make_shared<RouteInfo>(*map->PathInfoList.front());
  // The copied cells are valid and only the last one is not, so the whole route has to be checked,
  // not just its beginning.
  outside->Path.push_back({20, 20});
  EXPECT_THROW(agent->InitPathInfo(outside), Battle::BattleDataError);
}

TEST_F(EnemyTest, WithoutACrystalTheWalkEndsOnTheLastCell) {
  Start();
  map->Obj_Crystal = Engine::Ref<Engine::SceneObject>();
  auto agent = std::make_shared<Battle::MonsterMoveAgent>();
  agent->InitPathInfo(map->PathInfoList.front());
  // The start and eight cells; with a crystal there would be a tenth point.
  ASSERT_EQ(agent->ListRealMovePath.size(), 9u);
  EXPECT_EQ(agent->ListRealMovePath.back(), map->CellAt({8, 1}, "test").Pos);
}

TEST_F(EnemyTest, ABarThatArrivesAfterItsEnemyLeftIsNotMade) {
  groups = {Group(10, {"1,1,0,0"})};
  Start();
  // From here on a load completes in a later render frame, which opens the gap in which an enemy
  // can die while its bar is still on the way.
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  battle->SpawnEnemy();
  Frames(1);
  Render(1);  // the model arrives
  ASSERT_EQ(BattleData::List_Enemy.size(), 1u);
  const auto enemy = BattleData::List_Enemy.front();
  enemy->CommonTarget = true;
  Frames(1);  // asks for its marker
  // More than its whole health: the enemy is dead but still in the list when the two assets
  // arrive, so their callbacks must check for that.
  enemy->ChangeHp(100);
  Render(1);  // the bar and the marker arrive
  EXPECT_FALSE(enemy->BloodBar);
  EXPECT_FALSE(enemy->AimObj);
  Frames(1);  // the enemy leaves
  Render(2);
  // Looks under the enemy root, since a bar made too late would belong to no enemy and nobody
  // would remove it.
  EXPECT_EQ(map->EnemyPoint->ChildCount(), 0u) << "no bar left behind";
}

TEST_F(EnemyTest, ADropThatFailsStillLetsItsEnemyLeave) {
  groups = {Group(10, {"1,1,0,0"})};
  Start();
  battle->SpawnEnemy();
  // Changed after the wave is queued and before the frame that releases the enemy, which is when
  // the item id is handed over.
  battle->OneWaveSpawn.front().itemId = 999;  // no such item
  Frames(1);
  const auto enemy = BattleData::List_Enemy.front();
  EXPECT_THROW(enemy->ChangeHp(100), Battle::BattleDataError);
  EXPECT_EQ(battle->WaveKillCount, 1) << "the kill was counted before the drop";
  EXPECT_EQ(battle->GetItems[999], 1);
  // The exception left ChangeHp halfway, yet the enemy's removal must already be arranged by then,
  // or it would stay in the list and hold up the wave.
  Frames(1);
  EXPECT_TRUE(BattleData::List_Enemy.empty());
}

TEST_F(EnemyTest, AGapInARouteIsReportedAndWalked) {
  mapRow.Path1 = {"1,1", "3,1", "4,1"};
  Start();
  auto enemy = std::make_shared<Battle::EnemyAI>();
  auto agent = std::make_shared<Battle::MonsterMoveAgent>();
  agent->_EnemyAI = enemy;
  agent->InitPathInfo(map->PathInfoList.front());
  EXPECT_EQ(ConsoleCount("路径配置有错:0", Engine::ConsoleEntryKind::Error), 1u);
  // The start, the three listed cells and the crystal: the missing cell is reported but not filled
  // in.
  EXPECT_EQ(agent->ListRealMovePath.size(), 5u);
}

TEST_F(EnemyTest, TheStepStartsFromTheLogicPositionNotTheDrawnOne) {
  const auto enemy = SpawnOne();
  Frames(6);
  const Vector3 logic = enemy->LogicPosition;
  // What the render interpolation wrote between logic frames.
  enemy->UnitObj->transform().SetLocalPosition(logic - Vector3{0.2f, 0, 0});
  Frames(1);
  // A step taken from the drawn position would end 0.2 short of this.
  EXPECT_FLOAT_EQ(enemy->LogicPosition.x, logic.x + 10 * 0.033f);
}

// The walk plays "Run" every logic frame; whatever changed the animation since, the next
// logic frame has it playing "Run" alone at full weight again.
TEST_F(EnemyTest, TheWalkPlaysItsStateAgainAfterAnythingElseChangedTheAnimation) {
  const auto enemy = SpawnOne();
  Frames(6);
  Engine::Animation& animation = *enemy->_Animation;
  ASSERT_EQ(animation.currentStateName(), "Run");
  struct Case {
    const char* what;
    void (*disturb)(Engine::Animation&);
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Case.
  const Case cases[] = {
      {"another state played", [](Engine::Animation& a) { a.Play("Stand"); }},
      {"everything stopped", [](Engine::Animation& a) { a.Stop(); }},
      {"a fade to another state begun", [](Engine::Animation& a) { a.CrossFade("Stand"); }},
      {"the state's weight lowered", [](Engine::Animation& a) { a.GetState("Run")->weight = 0.5f; }},
      {"a stopped state given a time", [](Engine::Animation& a) { a.GetState("Stand")->time = 0.4f; }},
  };
  // The cases share one animation; the logic frame in each pass restores it before the next
  // disturbance.
  for (const Case& each : cases) {
    each.disturb(animation);
    Frames(1);
    const auto run = animation.GetState("Run");
    const auto stand = animation.GetState("Stand");
    EXPECT_TRUE(run->enabled) << each.what;
    EXPECT_EQ(run->weight, 1.0f) << each.what;
    EXPECT_FALSE(stand->enabled) << each.what;
    // Covers the last case: even a state that is not playing must be rewound, so a check of the
    // playing state alone would not be enough.
    EXPECT_EQ(stand->time, 0.0f) << each.what;
    EXPECT_EQ(stand->weight, 0.0f) << each.what;
    EXPECT_EQ(animation.currentStateName(), "Run") << each.what;
  }
}

// Once an enemy faces its way its turn is skipped; a parent turned meanwhile turns it again,
// exactly as setting the world rotation to Slerp(world rotation, look, t) would.
TEST_F(EnemyTest, AnEnemyThatFacesItsWayTurnsAgainWhenItsParentTurns) {
  const auto enemy = SpawnOne();
  Frames(50);  // the turn from the door settles after about 45 frames, on the first segment
  Engine::Transform& body = enemy->UnitObj->transform();
  const Engine::Quaternion settled = body.LocalRotation();
  Frames(1);
  // Compares bits, not a tolerance: another turn changes nothing any more, which is the condition
  // under which the turn may be skipped.
  ASSERT_TRUE(Korvel::SameBits(settled, body.LocalRotation())) << "it faces its way";

  Engine::Transform& parent = *body.Parent();
  parent.SetLocalRotation(Engine::Quaternion::Euler(0, 30, 0));
  const auto& points = enemy->agent->ListRealMovePath;
  // Read before the frame, since a step that reaches the next point would advance the index to
  // another segment.
  const auto at = static_cast<std::size_t>(enemy->agent->MoveIndex);
  const Engine::Quaternion look =
      Engine::Quaternion::LookRotation((points[at + 1] - points[at]).Normalized());
  // The turned parent's rotation composes with the local one on the way there and back.
  const Engine::Quaternion turnedParent = parent.Rotation();
  // The turn happens in world space: the share is 0.033 x 10 = 0.33 of the way from the
  // parent-composed rotation to the look direction.
  const Engine::Quaternion world =
      Engine::Quaternion::Slerp(turnedParent * settled, look, BattleData::FixFrameLen * 10);
  // Brought back under the parent by its inverse and normalized. The sequence of operations
  // matters, because the result is compared bit for bit.
  const Engine::Quaternion wanted =
      Engine::Quaternion::Normalize(Engine::Quaternion::Inverse(turnedParent) * world);
  Frames(1);
  const Engine::Quaternion turned = body.LocalRotation();
  EXPECT_TRUE(Korvel::SameBits(turned, wanted));
  EXPECT_FALSE(Korvel::SameBits(turned, settled));
}

// A settled enemy turns again when the logic frame's length changes, by the new share.
TEST_F(EnemyTest, AnEnemyThatFacesItsWayTurnsByANewFrameLength) {
  const auto enemy = SpawnOne();
  Frames(50);
  Engine::Transform& body = enemy->UnitObj->transform();
  const Engine::Quaternion settled = body.LocalRotation();
  const auto& points = enemy->agent->ListRealMovePath;
  const auto at = static_cast<std::size_t>(enemy->agent->MoveIndex);
  const Engine::Quaternion look =
      Engine::Quaternion::LookRotation((points[at + 1] - points[at]).Normalized());
  // The frame length is shared by the whole battle, so it is saved here and put back straight
  // after the one frame that needs the new value.
  const float frameLength = BattleData::FixFrameLen;
  BattleData::FixFrameLen = 0.05f;
  // Under the untransformed enemy root the world rotation is the local one.
  const Engine::Quaternion wanted =
      Engine::Quaternion::Normalize(Engine::Quaternion::Slerp(settled, look, 0.05f * 10));
  Frames(1);
  BattleData::FixFrameLen = frameLength;
  const Engine::Quaternion turned = body.LocalRotation();
  // The share is now 0.05 x 10 = 0.5. The settled rotation is merely one that a share of 0.33 no
  // longer changes, so a larger share still moves it, and a skip must depend on the frame length
  // as well.
  EXPECT_TRUE(Korvel::SameBits(turned, wanted));
  EXPECT_FALSE(Korvel::SameBits(turned, settled));
}

// Walkers of a kind make the same turns; each turn, however it is come by, has the bits of
// setting the world rotation to Slerp(world rotation, look, t) (under the untransformed enemy
// root the world rotation is the local one), on a route with corners.
TEST_F(EnemyTest, EveryTurnOfWalkersOnOneRouteIsTheSlerpOfItsOwnRotation) {
  mapRow.Path1 = {"1,1", "2,1", "3,1", "3,2", "4,2", "5,2", "5,3", "6,3", "7,3", "8,3"};
  groups = {Group(10, {"1,3,0,0.5"})};
  Start();
  battle->SpawnEnemy();
  const float share = BattleData::FixFrameLen * 10;
  std::vector<Engine::Quaternion> looks;
  int turns = 0;
  // The first ten frames run even with an empty list, so the loop does not end before the first
  // release; after that it ends once the last walker has left.
  for (int frame = 0; frame < 1500 && (frame < 10 || !BattleData::List_Enemy.empty()); ++frame) {
    // The state a turn starts from, taken before the frame because the frame overwrites the
    // rotation and may advance the index. The shared pointer keeps an enemy alive if it leaves the
    // list meanwhile.
    struct Before {
      std::shared_ptr<Battle::EnemyAI> enemy;
      Engine::Quaternion local;
      std::size_t at;
    };
    std::vector<Before> walkers;
    for (const auto& enemy : BattleData::List_Enemy) {
      const auto at = static_cast<std::size_t>(enemy->agent->MoveIndex);
      // Only an enemy with a segment ahead steps and turns in the next frame.
      if (enemy->CurrentStatus != EnumEnemyStatus::Run || at + 1 >= enemy->agent->ListRealMovePath.size()) continue;
      walkers.push_back({enemy, enemy->UnitObj->transform().LocalRotation(), at});
    }
    Frames(1);
    for (const Before& walker : walkers) {
      // The enemy's object may have been disposed of during the frame, which leaves no rotation to
      // compare.
      if (!walker.enemy->UnitObj) continue;
      const auto& points = walker.enemy->agent->ListRealMovePath;
      const Engine::Quaternion look =
          Engine::Quaternion::LookRotation((points[walker.at + 1] - points[walker.at]).Normalized());
      // Collects the distinct directions by their bits, to show at the end that the route really
      // had corners.
      if (std::none_of(looks.begin(), looks.end(), [&](auto seen) { return Korvel::SameBits(seen, look); })) {
        looks.push_back(look);
      }
      const Engine::Quaternion wanted =
          Engine::Quaternion::Normalize(Engine::Quaternion::Slerp(walker.local, look, share));
      ASSERT_TRUE(Korvel::SameBits(walker.enemy->UnitObj->transform().LocalRotation(), wanted))
          << "walker " << walker.enemy->UnitObj->Name() << ", frame " << frame;
      ++turns;
    }
  }
  EXPECT_GE(looks.size(), 3u) << "the route turns";
  // Guards against a run in which the filter above skipped nearly everything and the comparisons
  // proved little.
  EXPECT_GT(turns, 300);
}

TEST_F(EnemyTest, DamageToZeroKillsOnceAndTheEnemyLeavesOneActionUpdateLater) {
  const auto enemy = SpawnOne();
  std::vector<std::string> killed;
  battle->Journal.EnemyKilled.Add(
      [&killed](const Battle::EnemyAI* unit, std::int32_t) { killed.push_back(unit ? unit->UnitObj->Name() : "?"); });
  enemy->ChangeHp(4);
  EXPECT_EQ(enemy->Blood, 6.0f);
  EXPECT_FLOAT_EQ(enemy->BloodBar->mBloodgreen->transform().LocalScale().x, 3.0f);
  // The remaining health exactly, so the death test has to include zero.
  enemy->ChangeHp(6);
  EXPECT_EQ(enemy->CurrentStatus, EnumEnemyStatus::Death);
  EXPECT_TRUE(enemy->HasLeftPlay());
  // A further hit and a direct change to Death both try to kill it a second time; the journal, the
  // gold and the wave count below must each show one kill.
  enemy->ChangeHp(5);
  enemy->ChangeStatus(EnumEnemyStatus::Death);
  EXPECT_EQ(enemy->Blood, 0.0f) << "a dead enemy takes no more damage";
  EXPECT_EQ(killed, (std::vector<std::string>{"0"}));
  EXPECT_FLOAT_EQ(battle->KillGoldTotal, 100.0f) << "paid once, the chapter's one enemy";
  EXPECT_EQ(battle->WaveKillCount, 1);
  // Death only schedules the removal. The enemy stays listed until the next logic frame, so code
  // walking the list can still meet a dead one.
  EXPECT_EQ(BattleData::List_Enemy.size(), 1u);
  Frames(1);
  EXPECT_TRUE(BattleData::List_Enemy.empty());
  Render(2);
  EXPECT_FALSE(enemy->UnitObj) << "its object is disposed of";
}

TEST_F(EnemyTest, DeathsDropGoldABossDropsCrystalsTooAndCarriedItemsAreCounted) {
  struct Case {
    std::int32_t monster;
    std::int32_t item;
    std::size_t coins;
  };
  // A boss: one crystal coin and 6 x 4 gold coins; an ordinary monster 4 gold coins; item 2001
  // is counted but shows nothing.
  Start();
  for (const Case& c : {Case{2, 0, 25}, Case{1, 0, 4}, Case{1, 2001, 4}}) {
    // Joins both values into one number for the failure message: monster 1 with item 2001 gives
    // 12001.
    SCOPED_TRACE(c.monster * 10000 + c.item);
    const auto enemy = std::make_shared<Battle::EnemyAI>();
    std::vector<std::int32_t> rewards;
    // Set anew in each pass, since it refers to that pass's own vector.
    battle->GetRewardItem = [&rewards](std::int32_t item) { rewards.push_back(item); };
    battle->GetItems.Clear();
    // Coins of earlier cases are still lying there, so the difference is what counts.
    const auto before = Coins();
    auto object = Engine::SceneObject::Create("unit");
    object->transform().SetParent(map->EnemyPoint.Get());
    enemy->InitEnemy(object, {}, {}, 10, 10, c.monster, c.item, 1);
    // InitEnemy does not do this here; the enemy has to be listed for the frame at the end of the
    // pass to remove it.
    BattleData::List_Enemy.push_back(enemy);
    enemy->ChangeHp(10);
    EXPECT_EQ(Coins() - before, c.coins);
    EXPECT_EQ(rewards, c.item ? std::vector<std::int32_t>{c.item} : std::vector<std::int32_t>{});
    EXPECT_EQ(battle->GetItems.Count(), c.item ? 1u : 0u);
    Frames(1);
  }
}

TEST_F(EnemyTest, AnArrivingBossDropsOneGoldCoinAndNotItsItem) {
  // 33 a frame is longer than any gap between cells, so the boss gains a point per frame once past
  // the door stretch: four standing frames and about ten walking ones fit well within the 25
  // below.
  monsters[1].MoveSpeed = 1000;
  groups = {Group(10, {"2,1,0,0"})};
  Start();
  std::vector<std::int32_t> rewards;
  battle->GetRewardItem = [&rewards](std::int32_t item) { rewards.push_back(item); };
  battle->SpawnEnemy();
  battle->OneWaveSpawn.front().itemId = 5;
  std::int32_t damage = 0;
  battle->Journal.EnemyArrived.Add(
      [&damage](const Battle::EnemyAI* unit, std::int32_t, std::int32_t hit, std::int32_t) {
        if (unit) damage += hit;
      });
  Frames(25);
  EXPECT_EQ(damage, 1);
  EXPECT_EQ(battle->CrystalBlood, 19);
  EXPECT_TRUE(BattleData::List_Enemy.empty()) << "removed at once";
  // One gold drop shows as four coin objects, the same as for an ordinary monster; a killed boss
  // leaves 25.
  EXPECT_EQ(Coins(), 4u);
  EXPECT_TRUE(rewards.empty());
  EXPECT_TRUE(battle->GetItems.Empty());
  EXPECT_EQ(battle->KillGoldTotal, 0.0f) << "a boss that arrives pays nothing";
}

TEST_F(EnemyTest, AnEnemyOfNoHealthDiesWithoutAHitSoItsWaveEnds) {
  monsters[0].HP = 0;
  chapter.WaveNum = 2;
  groups = {Group(10, {"1,1,0,0"}), Group(11, {"1,1,9,0"})};
  Start();
  battle->SpawnEnemy();
  // One frame releases the enemy, finds it without health and counts the kill, which is enough to
  // start the second wave.
  Frames(1);
  EXPECT_EQ(battle->CurrentWave, 2);
  Frames(1);
  // The second wave's enemy is not out yet, so an empty list means that the first has gone.
  EXPECT_TRUE(BattleData::List_Enemy.empty());
}

TEST_F(EnemyTest, TheTargetMarkerIsMadeOnceAndFollowsTheMark) {
  const auto enemy = SpawnOne();
  enemy->CommonTarget = true;
  Frames(1);
  ASSERT_TRUE(enemy->AimObj);
  EXPECT_EQ(&enemy->AimObj->transform().Parent()->sceneObject(), enemy->UnitObj.Get());
  EXPECT_FALSE(enemy->OnceSymbol);
  enemy->CommonTarget = false;
  Frames(1);
  EXPECT_FALSE(enemy->AimObj->ActiveSelf());
  enemy->CommonTarget = true;
  Frames(1);
  EXPECT_TRUE(enemy->AimObj->ActiveSelf());
  // Marking it again has to show the hidden marker; making a new one would give three children.
  EXPECT_EQ(enemy->UnitObj->transform().ChildCount(), 2u) << "the body and one marker";
}

}  // namespace
