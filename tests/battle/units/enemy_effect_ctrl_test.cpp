/*
 * Checks what the player sees of an enemy's state: the tint on its material, the stun marker, hit,
 * death and beam effects, and the health bar. Walking spawns one enemy for the tests that need a
 * walker; the others set up the tables or the map themselves before Start. Effects are triggered
 * through the buff holder, through health changes or directly on the effect controller, then read
 * back from the scene objects. Frames steps the logic clock that times buffs and tints, while
 * Render steps the frames on which loads finish and bars move.
 */
#include "battle/units/enemy_effect_ctrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/same_bits.h"
#include "battle/battle_fixture.h"
#include "battle/units/blood_bar.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/tower_ai.h"

namespace {

using BattleTest::Group;
using Battle::BattleData;
using Battle::EnumBuffType;
using Engine::Color;

constexpr Color kOwn{0.2f, 0.3f, 0.4f, 1};  // Materials/Body
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

struct EnemyEffectTest : BattleTest::BattleFixture {
  std::shared_ptr<Battle::EnemyAI> enemy;

  void Walking(float health = 1000) {
    enemy = SpawnOne(1, 5, health);
    ASSERT_TRUE(enemy);
  }
  Color Rim() const {
    // Fetches the shared material anew on each call, so a material swapped on the renderer is seen
    // as well as a changed colour.
    return enemy->EffectCtr->m_meshRender->sharedMaterial()->GetColor("_RimColor");
  }
  float Range() const { return enemy->EffectCtr->m_meshRender->sharedMaterial()->GetFloat("_Range"); }
  void Burn() { enemy->BuffCtr->AddBuff(static_cast<int>(EnumBuffType::Burn), 2, 0, 100, 1, 1); }
  void Slow() { enemy->BuffCtr->AddBuff(static_cast<int>(EnumBuffType::SlowDown), 4, 0, 100, 1, 1); }
  std::size_t ChildrenNamed(const std::string& name) const {
    std::size_t count = 0;
    // The comparison adds 0 or 1. Counting, where a lookup by name would stop at the first match,
    // is what exposes a duplicate effect.
    for (Engine::Transform* child : enemy->UnitObj->transform().Children()) count += child->sceneObject().Name() == name;
    return count;
  }
};

TEST_F(EnemyEffectTest, TintsFollowTheirPriorityAndTheHitLastsFourLogicFrames) {
  Walking();
  EXPECT_EQ(Rim(), kOwn);
  EXPECT_EQ(Range(), 0.5f);
  Slow();
  EXPECT_EQ(Rim(), kBlue);
  Burn();
  EXPECT_EQ(Rim(), kRed) << "a burning, slowed enemy shows red";
  Slow();
  EXPECT_EQ(Rim(), kRed) << "a lower tint never replaces a higher one";
  enemy->EffectCtr->SetEffect(MonsterEffectType::Hit);
  std::vector<Color> shown;
  for (int frame = 0; frame < 5; ++frame) {
    // A hit lasts 0.1 s and three steps of 0.033 s reach only 0.099, so it ends on the fourth
    // update. Hit again after frame 2, it stays white through frames 3, 4 and 5 and ends on frame
    // 6; without the restart it would have ended on frame 4.
    Frames(1);
    shown.push_back(Rim());
    if (frame == 1) enemy->EffectCtr->SetEffect(MonsterEffectType::Hit);  // restarts the 0.1 s
  }
  EXPECT_EQ(shown, (std::vector<Color>{kWhite, kWhite, kWhite, kWhite, kWhite}));
  Frames(1);
  EXPECT_EQ(Rim(), kRed) << "the hit ends on its fourth update after the last hit";
  EXPECT_EQ(Range(), 1.0f);
  // The burn ends after 2 s, the slow after 4 s.
  Frames(61);
  // 6 + 61 = 67 frames are past the burn's 61 but short of the slow's 122, so blue shows again.
  // The next 61 make 128, and the material's own colour returns.
  EXPECT_EQ(Rim(), kBlue);
  Frames(61);
  EXPECT_EQ(Rim(), kOwn);
  EXPECT_EQ(Range(), 0.5f);
}

TEST_F(EnemyEffectTest, TheStunMarkerIsMadeOnceAndHiddenWhenTheStunEnds) {
  Walking();
  // With loads finishing on a later frame, the second ShowDivvyEffect call arrives while the first
  // is still waiting for its marker. That is the case in which two markers could be made.
  Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  enemy->EffectCtr->ShowDivvyEffect(true);
  enemy->EffectCtr->ShowDivvyEffect(true);
  Render(1);
  ASSERT_EQ(ChildrenNamed("fx_dizzy"), 1u);
  EXPECT_EQ(enemy->EffectCtr->m_divvyEffect->transform().LocalPosition(), (Engine::Vector3{0, 6, 0}));
  enemy->BuffCtr->AddBuff(static_cast<int>(EnumBuffType::Dizzy), 1, 0, 100, 1, 1);
  // A stun of 1 s takes 31 logic frames, so 40 are past its end. The marker object still exists
  // afterwards and is merely inactive.
  Frames(40);
  EXPECT_FALSE(enemy->EffectCtr->m_haveShowDivvyEffect);
  EXPECT_FALSE(enemy->EffectCtr->m_divvyEffect->ActiveSelf());
}

TEST_F(EnemyEffectTest, HitDeathAndBeamEffectsComeFromTheTables) {
  Walking(10);
  enemy->EffectCtr->PlayHitEffect();
  ASSERT_EQ(ChildrenNamed("fx_hit"), 1u);
  auto tower = std::make_shared<Battle::TowerAI>();
  auto beam = std::make_shared<Battle::BulletAI>();
  beam->TowerAi = tower;
  struct Case {
    std::int32_t buff;
    const char* effect;
  };
  for (const Case& c : {Case{0, "laserhit1a"}, Case{8, "laserhit1b"}, Case{10, "laserhit1c"}}) {
    // Keys stay in the dictionary from case to case, so the last case holds both 8 and 10 and
    // shows that 10 takes precedence.
    if (c.buff) tower->BuffIDDic[c.buff] = 0;  // the key counts, not its count
    enemy->EffectCtr->PlayLaserHitEffect(beam);
    Render(1);
    EXPECT_EQ(ChildrenNamed(c.effect), 1u) << c.effect;
    EXPECT_EQ(enemy->EffectCtr->m_laserHit.Count(), 1u) << "one effect per beam";
  }
  enemy->EffectCtr->StopLaserHitEffect(beam);
  Render(1);
  EXPECT_EQ(ChildrenNamed("laserhit1c"), 0u);
  EXPECT_TRUE(enemy->EffectCtr->m_laserHit.Empty());
  // The death effect is placed in the world where the enemy died, and removes itself.
  const Engine::Vector3 at = enemy->UnitObj->transform().Position() + Engine::Vector3{0, 2, 0};
  // Takes exactly the 10 health the enemy was spawned with. The expected place is worked out
  // before this call, while the enemy is still alive.
  enemy->ChangeHp(10);
  Engine::Ref<Engine::SceneObject> dead = Engine::SceneObject::Find("fx_dead");
  ASSERT_TRUE(dead);
  EXPECT_EQ(dead->transform().Position(), at);
  Render(70);
  EXPECT_FALSE(dead);
}

TEST_F(EnemyEffectTest, AnEnemyWithoutASkinnedMeshIsReported) {
  // The model has to be changed before Start and the spawn, because the error is reported for the
  // enemy made from this row.
  monsters[0].Model = "plain";
  groups = {Group(10, {"1,1,0,0"})};
  Start();
  battle->SpawnEnemy();
  Frames(1);
  EXPECT_EQ(ConsoleCount("MonsterBuffEffect Faile:0", Engine::ConsoleEntryKind::Error), 1u);
  ASSERT_EQ(BattleData::List_Enemy.size(), 1u);
  BattleData::List_Enemy.front()->EffectCtr->SetEffect(MonsterEffectType::Hit);
  Frames(5);  // no renderer to tint, and nothing fails
}

TEST_F(EnemyEffectTest, HealthBarsShowTheFractionAndTheRedPieceFollowsHalfASecondLater) {
  Walking(10);
  Battle::BloodBar& bar = *enemy->BloodBar;
  const auto green = [&bar] { return bar.mBloodgreen->transform().LocalScale(); };
  const auto red = [&bar] { return bar.mBloodred->transform().LocalScale(); };
  // Health below zero is shown as an empty bar: the green scale stops at 0 and does not turn
  // negative.
  bar.UpdateBlood(-5, 10);
  EXPECT_EQ(green(), (Engine::Vector3{0, 10, 10}));
  EXPECT_EQ(red(), (Engine::Vector3{5, 10, 10}));
  // Half a second is 30 rendered frames at 60 a second, so the red piece has not moved after 29
  // and has after 31.
  Render(29);
  EXPECT_EQ(red().x, 5.0f);
  Render(2);
  EXPECT_EQ(red(), (Engine::Vector3{0, 10, 10}));
  bar.UpdateBlood(3, 0);
  EXPECT_EQ(green().x, 0.0f) << "no maximum: empty, not a number";
  EXPECT_TRUE(bar.sceneObject().ActiveSelf()) << "an enemy's bar is always shown";
  Render(1);
  EXPECT_EQ(bar.transform().Position(), enemy->UnitObj->transform().Position()) << "it follows its enemy";
}

// Each rendered frame the bar takes its enemy's world position, bit for bit as setting its
// world position to the enemy's would, wherever the root they share is placed.
TEST_F(EnemyEffectTest, AHealthBarTakesItsEnemysWorldPositionHoweverTheirRootIsPlaced) {
  Walking();
  Engine::Transform& bar = enemy->BloodBar->transform();
  Engine::Transform& body = enemy->UnitObj->transform();
  Engine::Transform& root = *body.Parent();
  ASSERT_EQ(bar.Parent(), &root);
  struct Case {
    const char* what;
    Engine::Vector3 rootPosition;
    Engine::Vector3 rootDegrees;
    Engine::Vector3 rootScale;
    Engine::Vector3 local;
  };
  const Case cases[] = {
      {"at the origin", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {-31.7f, 0.1f, 12.3f}},
      {"at the origin, a negative zero", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {-0.0f, 2, -0.0f}},
      {"a root moved off the origin", {10.3f, 0, -7.1f}, {0, 0, 0}, {1, 1, 1}, {-31.7f, 0.1f, 12.3f}},
      {"a root at a negative zero", {-0.0f, 0, 0}, {0, 0, 0}, {1, 1, 1}, {-31.7f, 0.1f, 12.3f}},
      {"a turned root", {0, 0, 0}, {0, 30, 0}, {1, 1, 1}, {-31.7f, 0.1f, 12.3f}},
      {"a scaled root", {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {-31.7f, 0.1f, 12.3f}},
  };
  // A reference object under the same root. It is given the world position through SetPosition,
  // and the bar must end up with the same local position.
  Engine::Transform& expected = Engine::SceneObject::Create("expected")->transform();
  expected.SetParent(&root, false);
  for (const Case& each : cases) {
    // Every case sets all three parts of the root, so nothing carries over from the case before.
    root.SetLocalPosition(each.rootPosition);
    root.SetLocalEulerAngles(each.rootDegrees);
    root.SetLocalScale(each.rootScale);
    body.SetLocalPosition(each.local);
    expected.SetPosition(body.Position());
    Render(1);
    const Engine::Vector3 got = bar.LocalPosition();
    const Engine::Vector3 want = expected.LocalPosition();
    // Compares bits because == treats -0.0 and 0.0 as equal and would let a lost or added sign
    // through.
    EXPECT_TRUE(Korvel::SameBits(got, want)) << each.what;
  }
  // Under a root of its own.
  Engine::Transform& other = Engine::SceneObject::Create("other")->transform();
  // The old root keeps the last case's scale of 2, so the enemy's local and world positions differ
  // here and copying the local one would fail.
  other.SetLocalPosition({4, 0, 4});
  bar.SetParent(&other, false);
  expected.SetParent(&other, false);
  expected.SetPosition(body.Position());
  Render(1);
  const Engine::Vector3 got = bar.LocalPosition();
  const Engine::Vector3 want = expected.LocalPosition();
  EXPECT_TRUE(Korvel::SameBits(got, want)) << "another parent";
}

TEST_F(EnemyEffectTest, ANeutralObjectsBarAppearsOnDamageAndHidesThreeSecondsLater) {
  mapRow.SpecialHex = {"3,2,3"};
  Start();
  enemy = map->EnemyTowerDic.begin()->second;
  ASSERT_TRUE(enemy->BloodBar);
  EXPECT_FALSE(enemy->BloodBar->sceneObject().ActiveSelf());
  enemy->ChangeHp(5);
  EXPECT_TRUE(enemy->BloodBar->sceneObject().ActiveSelf());
  EXPECT_FLOAT_EQ(enemy->BloodBar->mBloodgreen->transform().LocalScale().x, 4.5f);
  // Three seconds are 180 rendered frames at 60 a second: the bar is still shown after 175 and
  // hidden after 185.
  Render(175);
  EXPECT_TRUE(enemy->BloodBar->sceneObject().ActiveSelf());
  Render(10);
  EXPECT_FALSE(enemy->BloodBar->sceneObject().ActiveSelf());
  enemy->EffectCtr->PlayHitEffect();
  EXPECT_EQ(enemy->UnitObj->transform().Find("fx_hit")->LocalPosition(), (Engine::Vector3{0, 4, 0}));
}

}  // namespace
