/*
 * Tests towers from target choice to the damage they deal: stats from neighbouring buff towers,
 * placement and removal, taps, and the bullets, arcs and beams they fire. Apart from the target
 * choice, which runs on bare units, the tests call StartTowers, place towers on cells and put
 * standing enemies at chosen offsets. Frames moves the logic clock on which towers scan, shoot and
 * hit; Render moves the frames on which loads and input arrive. Removal goes through shared state:
 * CurrentDeletHexagon has to name the cell before RemoveTower is called. Table rows and model
 * names are changed before StartTowers, or the tables are installed again.
 */
#include "battle/units/tower_ai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "battle/field/battle_data.h"
#include "battle/field/table_text.h"
#include "engine/asset_loader.h"
#include "engine/input.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/tower_fixture.h"

namespace {

using Battle::BattleData;
using Battle::EnemyAI;
using Battle::TowerAI;
using Engine::Vector3;

// Builds a unit with nothing but the three fields these target choices turn on; it is never
// spawned and has no scene object.
std::shared_ptr<EnemyAI> Unit(std::int32_t serial, bool marked = false, bool neutral = false) {
  auto enemy = std::make_shared<EnemyAI>();
  enemy->EnemyNum = serial;
  enemy->CommonTarget = marked;
  enemy->IsNeutralTower = neutral;
  return enemy;
}

TEST(TowerTargetTest, TheOldestSpawnOrTheMarkedUnitNeverAnUnmarkedNeutral) {
  TowerAI tower;
  const auto five = Unit(5), nine = Unit(9), marked = Unit(12, true), cask = Unit(1, false, true);
  EXPECT_EQ(tower.SelectAttackEnemy({}), nullptr);
  // The lower serial wins whatever the order of the list: 5 is chosen although 9 stands first. A
  // mark outranks age, so 12 beats both.
  EXPECT_EQ(tower.SelectAttackEnemy({nine, five}), five);
  EXPECT_EQ(tower.SelectAttackEnemy({nine, five, marked}), marked);
  // The neutral unit has the lowest serial, 1, yet is passed over while unmarked, even when it is
  // the sole candidate. Once marked it is chosen like any other marked unit.
  EXPECT_EQ(tower.SelectAttackEnemy({cask, nine}), nine);
  EXPECT_EQ(tower.SelectAttackEnemy({cask}), nullptr);
  cask->CommonTarget = true;
  EXPECT_EQ(tower.SelectAttackEnemy({nine, cask}), cask);
  // Of equal serials the later one wins.
  const auto again = Unit(5);
  EXPECT_EQ(tower.SelectAttackEnemy({five, again}), again);
}

struct TowerTest : BattleTest::TowerFixture {};

TEST_F(TowerTest, BuffCountsFromNeighboursSetTheStatsAndRemovalUndoesThem) {
  StartTowers();
  const auto gun = Place(200, 3, 2);
  ASSERT_TRUE(gun);
  EXPECT_FLOAT_EQ(gun->Range, 40);
  ASSERT_TRUE(Place(211, 2, 2));
  ASSERT_TRUE(Place(211, 4, 2));
  // The two neighbours bring the range from 40 to 74.6, and the damage tower placed next brings 4
  // to 4 * 1.5 = 6. Each placement updates the gun that already stands there.
  EXPECT_NEAR(gun->Range, 40 + 34.6f, 1e-4) << "two range towers side by side";
  ASSERT_TRUE(Place(210, 3, 3));
  EXPECT_NEAR(gun->Damage, 4 * 1.5f, 1e-5);
  // Removing the damage tower restores the base damage; the range counts stay.
  int destroyed = 0;
  battle->DestoryTower = [&](std::int32_t, std::int32_t, std::int32_t) { destroyed += 1; };
  battle->CurrentDeletHexagon = &Cell(3, 3);
  map->RemoveTower();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FLOAT_EQ(gun->Damage, 4);
  // The count falls to 0 but its key stays in the dictionary. The pointer from Find is
  // dereferenced here, so an erased key would break this line and not just fail the comparison.
  EXPECT_EQ(*gun->BuffIDDic.Find(1), 0);
  EXPECT_NEAR(gun->Range, 74.6f, 1e-4);
  EXPECT_TRUE(Cell(3, 3).PassFlag);
  // Removing an attacking tower changes no counts and raises the event once.
  const auto other = Place(200, 5, 2);
  ASSERT_TRUE(other);
  battle->CurrentDeletHexagon = &Cell(5, 2);
  map->RemoveTower();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(*gun->BuffIDDic.Find(4), 2);
  // The gun and the two range towers remain; the damage tower and the second gun have gone.
  EXPECT_EQ(BattleData::List_Tower.size(), 3u);
}

TEST_F(TowerTest, AttackSpeedCountsSetTheRateAndTheAnimationSpeed) {
  StartTowers();
  const auto gun = Place(200, 3, 2);
  ASSERT_TRUE(gun);
  gun->BuffIDDic[static_cast<std::int32_t>(Battle::EnumBuffType::AttackSpeed)] = 3;
  // Writing the dictionary changes no stat by itself here; CheckBuff works out the rate from the
  // counts.
  gun->CheckBuff();
  EXPECT_NEAR(gun->Rate, 0.2822f, 1e-4);
}

TEST_F(TowerTest, PlacementRefusesRoutesOccupiedAndLoadingCellsAndHealsWithTheItemCard) {
  StartTowers();
  EXPECT_FALSE(battle->SetTower(1, 200, 1, ScreenOf(3, 1))) << "a route cell";
  // A refused drop must leave the cell passable, or the route itself would be blocked.
  EXPECT_TRUE(Cell(3, 1).PassFlag);
  ASSERT_TRUE(Place(200, 3, 2));
  EXPECT_FALSE(battle->SetTower(2, 200, 1, ScreenOf(3, 2))) << "occupied";
  EXPECT_FALSE(battle->SetTower(2, 200, 1, {-5000, -5000, 0})) << "off the field";
  // A drop whose model is still loading holds its cell: a second drop there is refused.
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  EXPECT_TRUE(battle->SetTower(3, 200, 1, ScreenOf(5, 2)));
  EXPECT_FALSE(battle->SetTower(4, 200, 1, ScreenOf(5, 2)));
  Render(2);
  // The gun at (3, 2) and the one drop that was accepted at (5, 2).
  EXPECT_EQ(BattleData::List_Tower.size(), 2u);
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
  const std::int32_t blood = battle->CrystalBlood;
  // Item cards go through the same call but need no cell, so an empty position is accepted. Card
  // 300 adds 5 to the crystal's blood, while 301 is also accepted and leaves it alone.
  EXPECT_TRUE(battle->SetTower(5, 300, 1, {}));
  EXPECT_EQ(battle->CrystalBlood, blood + 5);
  EXPECT_TRUE(battle->SetTower(6, 301, 1, {}));
  EXPECT_EQ(battle->CrystalBlood, blood + 5);
  EXPECT_THROW(battle->SetTower(7, 999, 1, {}), Battle::BattleDataError);
}

TEST_F(TowerTest, OnAMapWithoutRoutesADropThatClosesTheLastPassageIsRefused) {
  // With no path given, the map must find its own way from (1, 1) to (1, 3). The row is edited
  // before StartTowers, which builds the map from it.
  mapRow.Path1.clear();
  mapRow.Door.clear();
  mapRow.SizeX = 3;
  mapRow.SizeY = 3;
  mapRow.StartHex = {1, 1};
  mapRow.EndHex = {1, 3};
  StartTowers();
  ASSERT_FALSE(map->PointPath);
  // Between rows 1 and 3 lie (2, 2) and (3, 2) once rocks at (1, 2) and (4, 2) block the ends.
  Cell(1, 2).PassFlag = false;
  Cell(4, 2).PassFlag = false;
  // This drop is allowed because (2, 2) still joins the two rows. After it, (2, 2) is the one way
  // through.
  ASSERT_TRUE(Place(200, 3, 2));
  EXPECT_FALSE(Place(200, 2, 2)) << "the last passage";
  EXPECT_TRUE(Cell(2, 2).PassFlag);
  // A refused drop must also give up its hold on the cell, or the cell would count as taken with
  // no tower on it.
  EXPECT_FALSE(map->TowerCellTaken(Cell(2, 2).transform().Position()));
}

TEST_F(TowerTest, TapsSelectTowersOnlyWithTheSlotAndMarkEnemiesThroughTheUi) {
  StartTowers();
  const auto gun = Place(200, 3, 2);
  ASSERT_TRUE(gun);
  const auto tap = [&](Vector3 at) {
    for (const Engine::PointerChangeKind kind : {Engine::PointerChangeKind::Press, Engine::PointerChangeKind::Release}) {
      Engine::PointerChange change;
      change.kind = kind;
      change.position = {at.x, at.y};
      Engine::Input::Queue(change);
    }
    // The queued press and release are taken in by a rendered frame, so CheckTowerSelect has to
    // come after it.
    Render(1);
    battle->CheckTowerSelect();
    Render(1);
  };
  tap(ScreenOf(3, 2));
  EXPECT_FALSE(battle->CurrentDeletHexagon) << "no SelectTower slot, no selection";
  EXPECT_FALSE(gun->RangeObj);
  std::vector<std::int32_t> selected;
  battle->SelectTower = [&](std::int32_t id, std::int32_t, Vector3) { selected.push_back(id); };
  tap(ScreenOf(3, 2));
  EXPECT_EQ(selected, std::vector<std::int32_t>{200});
  EXPECT_EQ(battle->CurrentDeletHexagon.Get(), &Cell(3, 2));
  ASSERT_TRUE(gun->RangeObj);
  EXPECT_TRUE(gun->RangeObj->ActiveSelf());
  tap(ScreenOf(6, 3));
  // A tap on a cell without a tower still raises the event, with id 0, and hides the range ring of
  // the tower selected before.
  EXPECT_EQ(selected.back(), 0);
  EXPECT_FALSE(gun->RangeObj->ActiveSelf());
  // An enemy: tapping marks it, tapping again unmarks it.
  const auto enemy = StandingEnemy({60, 20, -30}, 10, 4);
  // The enemy stands above the field, so its screen point comes from its full world position and
  // not from a cell.
  const Vector3 over = camera->WorldToScreenPoint({60, 20, -30});
  tap(over);
  EXPECT_TRUE(enemy->CommonTarget);
  EXPECT_EQ(battle->PointEnemyAi, enemy);
  tap(over);
  EXPECT_FALSE(enemy->CommonTarget);
  EXPECT_EQ(battle->PointEnemyAi, nullptr);
}

TEST_F(TowerTest, VolleysAndFansSpreadTheirBullets) {
  StartTowers();
  const auto gun = Place(200, 3, 2);
  ASSERT_TRUE(gun);
  const Vector3 tower = gun->TowerObj->transform().LocalPosition();
  struct Case {
    std::int32_t bulletId;
    std::int32_t count;
    std::vector<float> offsets;  // of the positions across +z (in x), or the directions' yaw
  };
  bullets.push_back(Bullet(2, 1, "shot", 200, 3, 0));
  bullets.push_back(Bullet(3, 1, "shot", 200, 3, 0));
  // Resetting first destroys the old installed set before the new one is built. Assigning straight
  // over it would construct the new set first and run the old one's destructor afterwards.
  tables.reset();
  tables = std::make_unique<BattleTest::InstalledTables>(Tables());
  // The expected values fit a row 10 wide and a fan of 60 degrees, each divided by the count: two
  // bullets lie 10 / 2 = 5 apart and three 3.3333 apart, while two directions are 30 degrees apart
  // and four 15, starting at -30. The order matters too, since bullet i is compared with offset i.
  for (const Case& c : {Case{2, 2, {2.5f, -2.5f}}, Case{2, 3, {0, -3.3333f, 3.3333f}}, Case{3, 2, {-30, 0}},
                        Case{3, 4, {-30, -15, 0, 15}}}) {
    BattleData::List_Bullet.clear();
    gun->Shoot(c.bulletId, {0, 0, 1}, c.count, 0, nullptr);
    ASSERT_EQ(BattleData::List_Bullet.size(), c.offsets.size());
    for (std::size_t i = 0; i < c.offsets.size(); ++i) {
      const auto& bullet = BattleData::List_Bullet[i];
      if (c.bulletId == 2) {
        EXPECT_NEAR(bullet->LogicPosition.x - tower.x, c.offsets[i], 1e-3) << c.count << " " << i;
        EXPECT_NEAR(bullet->LogicPosition.z, tower.z, 1e-3);
      } else {
        // Turned by `angle` about up: (sin, 0, cos) of the angle.
        const Vector3 dir = bullet->CurrentDir.Normalized();
        // With x first and z second, atan2 gives 0 along +z, the direction of the shot, and
        // positive angles towards +x.
        EXPECT_NEAR(std::atan2(dir.x, dir.z) * 180 / 3.1415927f, c.offsets[i], 1e-3) << c.count << " " << i;
      }
    }
  }
}

// A shot whose template is loaded makes its bullets within the call; when the loader completes
// nothing at once, or the template is no longer loaded, the shot waits for the loader's frame.
TEST_F(TowerTest, AShotMakesItsBulletsAtOnceOnlyWhileItsTemplateIsLoaded) {
  StartTowers();
  const auto gun = Place(200, 3, 2);
  ASSERT_TRUE(gun);
  Engine::AssetLoader& loader = Engine::AssetLoader::Main();
  const auto shoot = [&] { gun->Shoot(1, {0, 0, 1}, 1, 0, nullptr); };
  BattleData::List_Bullet.clear();
  shoot();
  shoot();
  ASSERT_EQ(BattleData::List_Bullet.size(), 2u);
  loader.SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  shoot();
  EXPECT_EQ(BattleData::List_Bullet.size(), 2u);
  Render(1);
  EXPECT_EQ(BattleData::List_Bullet.size(), 3u);
  loader.SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
  // Each release drops one reference, so the loop runs until the template is no longer held. The
  // assertion also ends the test if a release fails, where the loop would otherwise spin forever.
  while (loader.ReferenceCount(Engine::AssetKind::Template, "shota") > 0) {
    ASSERT_TRUE(loader.ReleaseAsset(loader.Catalog().Find(Engine::AssetKind::Template, "shota")->asset));
  }
  shoot();
  EXPECT_EQ(BattleData::List_Bullet.size(), 3u);
  Render(1);
  EXPECT_EQ(BattleData::List_Bullet.size(), 4u);
  // The delayed shot has loaded the template again, so this one makes its bullet within the call.
  shoot();
  EXPECT_EQ(BattleData::List_Bullet.size(), 5u);
}

TEST_F(TowerTest, ATurningTowerAimsAtTheOldestEnemyInRangeAndKillsIt) {
  StartTowers();
  const auto gun = Place(201, 3, 2);
  ASSERT_TRUE(gun);
  const Vector3 at = gun->Pos;
  // The younger enemy is created first, so picking the first entry of the list would give the
  // wrong target.
  const auto behind = StandingEnemy(at + Vector3{0, 0, 30}, 1000, 9);
  const auto front = StandingEnemy(at + Vector3{0, 0, 20}, 8, 5);
  // The first frame scans, turns and starts the attack; the bullet leaves 0.1 s later.
  Frames(1);
  EXPECT_EQ(gun->Target, front);
  EXPECT_TRUE(gun->IsShoot);
  // Three steps of 0.033 s reach 0.099, just short of the 0.1 s delay, so the bullet needs a
  // fourth.
  Frames(4);
  EXPECT_EQ(BattleData::List_Bullet.size(), 1u);
  EXPECT_FALSE(gun->IsShoot);
  Frames(30);
  EXPECT_FLOAT_EQ(front->Blood, 0) << "two hits of 4";
  EXPECT_TRUE(front->HasLeftPlay());
  EXPECT_FLOAT_EQ(behind->Blood, 1000) << "each bullet hurts only the first it meets";
}

struct ArcTest : BattleTest::TowerFixture {
  void LandsOnItsSeventeenthFrameAndHurtsEverythingInItsRadius() {
    StartTowers();
    const auto mortar = Place(203, 3, 2);
    ASSERT_TRUE(mortar);
    const Vector3 at = mortar->Pos + Vector3{0, 0, 25};
    const auto target = StandingEnemy(at, 1000, 1);
    const auto cask = StandingEnemy(at + Vector3{5, 0, 0}, 1000, 2);
    cask->IsNeutralTower = true;
    // Stops on the frame that makes the bullet, which counts as the bullet's first. With 15 more
    // it is on its 16th and nothing is hurt; the next is the 17th, where it lands. The limit of 10
    // keeps a tower that never fires from hanging the test.
    for (int frames = 0; BattleData::List_Bullet.empty() && frames < 10; ++frames) Frames(1);
    ASSERT_EQ(BattleData::List_Bullet.size(), 1u);
    Frames(15);
    EXPECT_FLOAT_EQ(target->Blood, 1000);
    Frames(1);
    EXPECT_FLOAT_EQ(target->Blood, 996) << "landed on the bullet's 17th frame";
    EXPECT_FLOAT_EQ(cask->Blood, 996) << "neutral objects in the radius are hurt, marked or not";
    EXPECT_TRUE(BattleData::List_Bullet.empty()) << "removed once, at the landing";
  }
};

TEST_F(ArcTest, AnArcLandsOnItsSeventeenthFrameAndHurtsEverythingInItsRadius) {
  LandsOnItsSeventeenthFrameAndHurtsEverythingInItsRadius();
}

TEST_F(ArcTest, AMissingLandingEffectLosesTheVisualNotTheDamage) {
  // Set before the shared steps run, because they start the towers and so fix which effect the
  // landing asks for.
  boomModel = "nothere";
  LandsOnItsSeventeenthFrameAndHurtsEverythingInItsRadius();
  Render(2);
}

TEST_F(TowerTest, AMagicTowerBeamsTheTwoOldestAndYieldsASlotToTheMarkedUnit) {
  StartTowers();
  const auto mage = Place(202, 3, 2);
  ASSERT_TRUE(mage);
  const Vector3 at = mage->Pos;
  const auto first = StandingEnemy(at + Vector3{5, 0, 10}, 1000, 1);
  const auto second = StandingEnemy(at + Vector3{-5, 0, 10}, 1000, 2);
  const auto third = StandingEnemy(at + Vector3{0, 0, 20}, 1000, 3);
  Frames(1);
  EXPECT_EQ(mage->EnemyListUnderAttack, (std::vector<std::shared_ptr<EnemyAI>>{first, second}));
  EXPECT_EQ(mage->LineFollowBulletList.size(), 2u);
  // The first tick comes on the beam's fourth logic frame: 0.2 s of steps of 0.033.
  Frames(3);
  EXPECT_FLOAT_EQ(first->Blood, 1000);
  Frames(1);
  EXPECT_FLOAT_EQ(first->Blood, 1000 - 4 * 2 * 0.2f);
  // Both the flag and PointEnemyAi are set, the two things that a tap on an enemy changes.
  third->CommonTarget = true;
  battle->PointEnemyAi = third;
  Frames(1);
  // With both slots in use, the marked unit takes the place of the first entry, and the second
  // keeps its beam.
  EXPECT_EQ(mage->EnemyListUnderAttack, (std::vector<std::shared_ptr<EnemyAI>>{second, third}));
  // The dropped beam fades out and leaves the bullet list; none is left behind.
  Frames(3);
  EXPECT_EQ(BattleData::List_Bullet.size(), 2u);
}

TEST_F(TowerTest, RemovingATowerEndsItsBeams) {
  StartTowers();
  const auto mage = Place(202, 3, 2);
  ASSERT_TRUE(mage);
  StandingEnemy(mage->Pos + Vector3{5, 0, 10}, 1000, 1);
  Frames(2);
  ASSERT_EQ(BattleData::List_Bullet.size(), 1u);
  // A weak pointer does not keep the beam alive, so expired() below tells whether some owner is
  // left.
  const std::weak_ptr<Battle::BulletAI> beam = BattleData::List_Bullet.front();
  battle->CurrentDeletHexagon = &Cell(3, 2);
  map->RemoveTower();
  EXPECT_TRUE(BattleData::List_Bullet.empty());
  Frames(2);
  EXPECT_TRUE(beam.expired()) << "nothing holds the beam once its tower is gone";
}

TEST_F(TowerTest, ABeamWhoseEnemyVanishesBeforeItsFirstStepIsRemoved) {
  StartTowers();
  const auto mage = Place(202, 3, 2);
  ASSERT_TRUE(mage);
  const auto enemy = StandingEnemy(mage->Pos + Vector3{5, 0, 10}, 1000, 1);
  mage->Shoot(10, {}, 1, 0, enemy);
  ASSERT_EQ(BattleData::List_Bullet.size(), 1u);
  // Destroys just the scene object. The EnemyAI is still held by the test, so the beam has to
  // notice the missing object and not a missing enemy.
  Engine::Object::DestroyImmediate(enemy->UnitObj.Get());
  Frames(3);
  EXPECT_TRUE(BattleData::List_Bullet.empty());
}

TEST_F(TowerTest, BuffTowerBridgesFollowTheirAttackingNeighbours) {
  StartTowers();
  const auto buff = Place(210, 3, 2);
  ASSERT_TRUE(buff);
  ASSERT_TRUE(Place(200, 2, 2));  // heading 270
  ASSERT_TRUE(Place(200, 4, 2));  // heading 90
  ASSERT_TRUE(Place(211, 3, 3)) << "another buff tower: no bridge";
  const auto shown = [&] {
    std::vector<int> pieces;
    for (int i = 1; i <= 6; ++i) {
      if (buff->TowerObj->transform().Find("bridge" + std::to_string(i))->sceneObject().ActiveSelf()) pieces.push_back(i);
    }
    return pieces;
  };
  // Bridge pieces are numbered from 1 in steps of 60 degrees, as the two headings show: 90 is
  // piece 2 and 270 is piece 5. Removing the gun at (4, 2) therefore hides piece 2 and leaves 5.
  EXPECT_EQ(shown(), (std::vector<int>{2, 5}));
  battle->CurrentDeletHexagon = &Cell(4, 2);
  map->RemoveTower();
  EXPECT_EQ(shown(), (std::vector<int>{5}));
}

}  // namespace
