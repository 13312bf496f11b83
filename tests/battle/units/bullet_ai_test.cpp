/*
 * Flies bullets through a running battle field and checks where they go and what they do to the
 * enemies they meet. One gun is placed and its range set to zero, so the shots come from the tests
 * themselves, either through the gun's bullet factory or through its Shoot call. The gun's current
 * stats and buffs go into a bullet at creation, so a test sets them first, then steps logic frames
 * until the bullet is gone, and reads enemy health, buffs or the shared bullet list. Cases that
 * loop within one test clear the shared enemy list between passes, because enemies of an earlier
 * pass would otherwise take the hits.
 */
#include "battle/units/bullet_ai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_data.h"
#include "battle/field/scene_clone.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/tower_fixture.h"
#include "table/config.h"

namespace {

using Battle::BattleData;
using Battle::BulletAI;
using Battle::EnemyAI;
using Battle::EnumBuffType;
using Engine::Vector3;

struct BulletTest : BattleTest::TowerFixture {
  std::shared_ptr<Battle::TowerAI> gun;

  void SetUp() override {
    TowerFixture::SetUp();
    StartTowers();
    gun = Place(201, 3, 3);
    ASSERT_TRUE(gun);
    gun->Range = 0;  // it fires nothing by itself
  }

  // A line bullet of the gun's current stats, at `from` flying along `dir`.
  std::shared_ptr<BulletAI> Fire(Vector3 from, Vector3 dir) {
    // Row 1 is the straight-flying bullet; the arc test takes row 4 instead.
    const table::BulletDefine& define = *table::Config::Instance()->GetBulletById(1);
    auto object = Engine::SceneObject::Create("bullet");
    object->transform().SetParent(map->BulletPoint.Get(), false);
    object->transform().SetLocalPosition(from);
    // The last argument is the piercing level, reduced here to 0 or 1; the piercing test calls
    // AddBulletAi itself to pass higher levels.
    return gun->AddBulletAi(object, dir, define, false, false, 1, nullptr, gun->PassBullet ? 1 : 0);
  }

  // Runs logic frames until the bullet has gone (at most `limit`); the positions it had.
  std::vector<Vector3> FlyOut(const std::shared_ptr<BulletAI>& bullet, int limit = 400) {
    std::vector<Vector3> track;
    for (int frame = 0; frame < limit && !bullet->Removed(); ++frame) {
      Frames(1);
      // Recorded after the frame, so the track lacks the starting point but includes the position
      // at which the bullet was removed.
      track.push_back(bullet->LogicPosition);
    }
    return track;
  }
};

TEST_F(BulletTest, ALineBulletReflectsOffWallsAndLeavesPastTheLastOne) {
  // Walls' inner faces: z = 28 at the top, z = -58 at the bottom; positions are read once a
  // frame, two steps of 6.6 apart.
  const float step = 6.6f;
  struct Case {
    std::int32_t reflections;
    float highest;
    float lowest;
  };
  // No reflection: ends 100 past the top wall. One: back down, and on past the bottom wall
  // until it leaves the field (never jumping back up). Two: up again, out past the top.
  for (const Case& c : {Case{0, 128, -15}, Case{1, 28, -900}, Case{2, 300, -58}}) {
    // Set before Fire, since the bullet takes its reflection count from the gun when it is made.
    gun->ReflectCount = c.reflections;
    const auto bullet = Fire({60, 0, -15}, {0, 0, 1});
    std::vector<Vector3> track = FlyOut(bullet);
    ASSERT_TRUE(bullet->Removed()) << c.reflections;
    // With no reflection the lowest point is the start itself, -15, which FlyOut does not record.
    track.insert(track.begin(), Vector3{60, 0, -15});
    float high = -1e9f, low = 1e9f;
    for (const Vector3& p : track) {
      high = std::max(high, p.z);
      low = std::min(low, p.z);
      EXPECT_NEAR(p.x, 60, 1e-3);
    }
    // The true turning point can lie between two recorded positions, hence a tolerance of one step
    // rather than an exact match.
    EXPECT_NEAR(high, c.highest, step) << c.reflections;
    EXPECT_NEAR(low, c.lowest, step) << c.reflections;
    EXPECT_EQ(std::count(BattleData::List_Bullet.begin(), BattleData::List_Bullet.end(), bullet), 0);
  }
  // A zero direction still gets one frame, so the track has one entry; a limit of 5 would show up
  // if the bullet lingered.
  EXPECT_EQ(FlyOut(Fire({60, 0, -15}, {0, 0, 0}), 5).size(), 1u) << "no wall ahead: gone at once";
}

TEST_F(BulletTest, PiercingFallsOffAndStopsAfterBPlusTwoHits) {
  struct Case {
    std::int32_t b;
    std::vector<float> factors;
  };
  // Level 1 loses 45% per hit: 1, 0.55, 0.55 x 0.55 = 0.3025. Level 2 starts at 1.265625 and keeps
  // 60% per hit. Without the buff there is a single hit, so the "plus two" of the name holds from
  // level 1 up.
  for (const Case& c : {Case{0, {1}}, Case{1, {1, 0.55f, 0.3025f}},
                        Case{2, {1.265625f, 1.265625f * 0.6f, 1.265625f * 0.36f, 1.265625f * 0.216f}}}) {
    BattleData::List_Enemy.clear();
    gun->BuffIDDic.Clear();
    if (c.b > 0) gun->BuffIDDic[static_cast<std::int32_t>(EnumBuffType::PassBullet)] = c.b;
    // The buff dictionary is only the input; CheckBuff has to run after it changes for the gun to
    // act on the new level.
    gun->CheckBuff();
    std::vector<std::shared_ptr<EnemyAI>> line;
    // Enemies stand at z = -40, -28, -16, -4 and 8, so a bullet rising from -50 meets them in list
    // order, and five are more than the longest case can hit.
    for (int i = 0; i < 5; ++i) line.push_back(StandingEnemy({60, 0, -40.0f + 12 * i}, 1000, i));
    const table::BulletDefine& define = *table::Config::Instance()->GetBulletById(1);
    auto object = Engine::SceneObject::Create("bullet");
    object->transform().SetLocalPosition({60, 0, -50});
    const auto bullet = gun->AddBulletAi(object, {0, 0, 1}, define, false, false, 1, nullptr, c.b);
    FlyOut(bullet);
    for (std::size_t i = 0; i < line.size(); ++i) {
      // Base damage is 4: at level 1 the second enemy ends at 1000 - 2.2 = 997.8, and the fourth
      // keeps its full 1000.
      const float expected = i < c.factors.size() ? 1000 - 4 * c.factors[i] : 1000;
      EXPECT_NEAR(line[i]->Blood, expected, 1e-4) << "B " << c.b << ", enemy " << i;
    }
  }
}

TEST_F(BulletTest, CriticalHitsMultiplyBySixAndGrowWithTheirCount) {
  std::vector<std::int32_t> shown;
  battle->CritNum = [&](std::int32_t number, Vector3) { shown.push_back(number); };
  struct Case {
    std::int32_t critNum;
    float factor;
  };
  for (const Case& c : {Case{1, 6}, Case{3, 6 * 1.5876f}}) {
    BattleData::List_Enemy.clear();
    // A chance of 1 makes the hit critical without depending on the random draw.
    gun->CritPercent = 1;
    gun->CritNum = c.critNum;
    const auto enemy = StandingEnemy({60, 0, 0}, 1000, 1);
    FlyOut(Fire({60, 0, -15}, {0, 0, 1}));
    EXPECT_NEAR(enemy->Blood, 1000 - 4 * c.factor, 1e-3) << c.critNum;
  }
  // The number shown is whole: 4 x 6 = 24, and 4 x 6 x 1.5876 = 38.1 appears as 38. Two entries
  // also mean one report per hit.
  EXPECT_EQ(shown, (std::vector<std::int32_t>{24, 38}));
}

TEST_F(BulletTest, AnUnmarkedNeutralObjectShieldsTheEnemiesAfterItInTheList) {
  // Both units stand on the same spot, so list order alone decides which is looked at first; the
  // cask must be added before the enemy.
  const auto cask = StandingEnemy({60, 0, 0}, 1000, 1);
  cask->IsNeutralTower = true;
  const auto enemy = StandingEnemy({60, 0, 0}, 1000, 2);
  FlyOut(Fire({60, 0, -15}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(cask->Blood, 1000);
  EXPECT_FLOAT_EQ(enemy->Blood, 1000);
  cask->CommonTarget = true;
  FlyOut(Fire({60, 0, -15}, {0, 0, 1}));
  EXPECT_FLOAT_EQ(cask->Blood, 996) << "once marked it takes the hit";
}

TEST_F(BulletTest, AnExplodingLineBulletHurtsAllAroundItsFirstHitInThatFrame) {
  bullets[0].ExplosionRange = 10;
  boomModel = "nothere";
  // Released before the new tables are built: a plain assignment would construct the new set first
  // and destroy the old one after it.
  tables.reset();
  tables = std::make_unique<BattleTest::InstalledTables>(Tables());
  const auto first = StandingEnemy({60, 0, 0}, 1000, 1);
  const auto near = StandingEnemy({66, 0, 3}, 1000, 2);
  // The second enemy is about 6.7 from the first, inside the range of 10, while this one is 20
  // away. It also stands on the flight line, so its full health shows that the bullet went no
  // further than its first hit.
  const auto far = StandingEnemy({60, 0, 20}, 1000, 3);
  const auto bullet = Fire({60, 0, -15}, {0, 0, 1});
  bullet->ExplosionRange = 10;
  FlyOut(bullet);
  EXPECT_FLOAT_EQ(first->Blood, 996);
  EXPECT_FLOAT_EQ(near->Blood, 996);
  EXPECT_FLOAT_EQ(far->Blood, 1000);
}

TEST_F(BulletTest, SlowAndBurnTogetherPickTheCVariantOfTheModel) {
  gun->BuffIDDic[static_cast<std::int32_t>(EnumBuffType::SlowDown)] = 1;
  gun->BuffIDDic[static_cast<std::int32_t>(EnumBuffType::Burn)] = 1;
  BattleData::List_Bullet.clear();
  gun->Shoot(1, {0, 0, 1}, 1, 0, nullptr);
  ASSERT_EQ(BattleData::List_Bullet.size(), 1u);
  const auto& bullet = BattleData::List_Bullet.front();
  EXPECT_TRUE(bullet->HasSlow && bullet->HasBurn);
  EXPECT_NE(bullet->UnitObj->Name().find("shotc"), std::string::npos) << bullet->UnitObj->Name();
}

TEST_F(BulletTest, AnArcWithoutALiveTargetGoesAtOnce) {
  const table::BulletDefine& define = *table::Config::Instance()->GetBulletById(4);
  gun->Target = nullptr;
  const auto bullet = gun->AddBulletAi(Engine::SceneObject::Create("shell"), {}, define, false, false, 1, nullptr, 0);
  // No frame has run yet: the bullet is already removed when AddBulletAi returns, and it is not
  // left in the shared list.
  EXPECT_TRUE(bullet->Removed());
  EXPECT_TRUE(BattleData::List_Bullet.empty());
}

TEST_F(BulletTest, HitsHandOverSlowStunAndBurnAndTheStunWaitsForTheTowersCooldown) {
  gun->BuffIDDic[static_cast<std::int32_t>(EnumBuffType::SlowDown)] = 2;
  gun->BuffIDDic[static_cast<std::int32_t>(EnumBuffType::Dizzy)] = 10;  // a stun chance of 1
  gun->BuffIDDic[static_cast<std::int32_t>(EnumBuffType::Burn)] = 1;
  gun->CheckBuff();
  ASSERT_GT(gun->DizzyBuffDown, 0) << "a new stunning tower waits its cooldown";
  // Ends the initial cooldown by hand, so the first hit is free to stun.
  gun->DizzyBuffDown = -1;
  const auto withBuffs = [&](Vector3 at, std::int32_t serial) {
    const auto enemy = StandingEnemy(at, 1000, serial);
    enemy->BuffCtr = std::make_shared<Battle::EnemyBuff>();
    enemy->BuffCtr->Init(enemy);
    return enemy;
  };
  const auto enemy = withBuffs({60, 0, 0}, 1);
  FlyOut(Fire({60, 0, -15}, {0, 0, 1}));
  ASSERT_TRUE(enemy->BuffCtr->SlowDownBuff);
  EXPECT_EQ(enemy->BuffCtr->SlowDownBuffCount, 2);
  EXPECT_EQ(enemy->BuffCtr->BurnList.size(), 1u);
  EXPECT_EQ(enemy->BuffCtr->BurnBuffCount, 1);
  ASSERT_TRUE(enemy->BuffCtr->DizzyBuff);
  // A margin of 0.1 covers about three logic frames of 0.033, so the cooldown must have restarted
  // at this hit.
  EXPECT_GT(gun->DizzyBuffDown, gun->TowerDizzyBuffCD - 0.1f) << "the cooldown began at the stun";
  // A neutral object burns, but is neither slowed nor stunned.
  BattleData::List_Enemy.clear();
  const auto cask = withBuffs({60, 0, 0}, 2);
  cask->IsNeutralTower = true;
  // Unmarked, the cask would take no hit at all and the burn could not be checked.
  cask->CommonTarget = true;
  gun->DizzyBuffDown = -1;
  FlyOut(Fire({60, 0, -15}, {0, 0, 1}));
  EXPECT_FALSE(cask->BuffCtr->SlowDownBuff);
  EXPECT_FALSE(cask->BuffCtr->DizzyBuff);
  EXPECT_EQ(cask->BuffCtr->BurnList.size(), 1u);
  EXPECT_LT(gun->DizzyBuffDown, 0) << "no stun, no cooldown";
}

TEST_F(BulletTest, RingsAndMuzzleShotsLeaveAsTheirPatternsSay) {
  bullets.push_back(Bullet(9, 1, "shot", 200, 4, 0));
  bullets.push_back(Bullet(5, 1, "shot", 200, 4, 0));
  tables.reset();
  tables = std::make_unique<BattleTest::InstalledTables>(Tables());
  BattleData::List_Bullet.clear();
  gun->Shoot(9, {}, 4, 0, nullptr);
  ASSERT_EQ(BattleData::List_Bullet.size(), 4u);
  const Vector3 tower = gun->TowerObj->transform().LocalPosition();
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& bullet = BattleData::List_Bullet[i];
    EXPECT_NEAR((bullet->LogicPosition - tower).Magnitude(), 10, 1e-3) << "10 out";
    const Vector3 dir = bullet->CurrentDir.Normalized();
    // atan2 answers between -180 and 180 degrees, so the expected angle is folded the same way:
    // the fourth bullet's 270 becomes -90, while 180 stays 180.
    EXPECT_NEAR(std::atan2(dir.x, dir.z) * 180 / 3.1415927f, std::remainder(90.0f * static_cast<float>(i), 360.0f), 1e-3)
        << i;
  }
  BattleData::List_Bullet.clear();
  gun->Shoot(5, {0, 0, 1}, 2, 0, nullptr);
  ASSERT_EQ(BattleData::List_Bullet.size(), 2u);
  const Vector3 muzzle = gun->AttackPoint->Position();
  for (const auto& bullet : BattleData::List_Bullet) {
    EXPECT_NEAR((bullet->LogicPosition - muzzle).Magnitude(), 0, 1e-3) << "both from the muzzle";
    // These bullets have no parent, unlike those made by Fire.
    EXPECT_EQ(bullet->UnitObj->transform().Parent(), nullptr);
  }
}

}  // namespace
