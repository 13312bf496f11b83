#include "battle/units/enemy_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "battle/field/battle_unit.h"
#include "battle/units/enemy_ai.h"

namespace {

using Battle::EnemyAI;
using Battle::EnemyIndex;
using Engine::Vector3;
using List = std::vector<std::shared_ptr<EnemyAI>>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::shared_ptr<EnemyAI> EnemyAt(Vector3 position) {
  auto enemy = std::make_shared<EnemyAI>();
  enemy->LogicPosition = position;
  return enemy;
}

// Enemies in a clump and a few far away, with null entries and positions that are not finite.
List Layout(std::uint32_t seed, std::size_t count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> clump(-80.0f, 80.0f);
  std::uniform_real_distribution<float> wide(-900.0f, 600.0f);
  List list;
  for (std::size_t i = 0; i < count; ++i) {
    switch (random() % 16) {
      case 0: list.push_back(nullptr); break;
      case 1: list.push_back(EnemyAt({kNaN, 0, 3})); break;
      case 2: list.push_back(EnemyAt({kInf, 0, -kInf})); break;
      case 3: case 4: list.push_back(EnemyAt({wide(random), 2, wide(random)})); break;
      default: list.push_back(EnemyAt({clump(random), 0.5f, clump(random)})); break;
    }
  }
  return list;
}

bool NearPosition(Vector3 p, Vector3 center, float reach) {
  return Battle::WithinDistance({p.x, 0, p.z}, {center.x, 0, center.z}, reach);
}

bool Near(const EnemyAI* enemy, Vector3 center, float reach) {
  return enemy != nullptr && NearPosition(enemy->LogicPosition, center, reach);
}

// The entries near `center` that a walk visits, in the order it visits them.
std::vector<const EnemyAI*> Accepted(const List& list, Vector3 center, float reach) {
  std::vector<const EnemyAI*> accepted;
  EnemyIndex::ForEachNear(
      list, center, reach, [&](Vector3 p) { return NearPosition(p, center, reach); },
      [&](std::size_t i) {
        accepted.push_back(list[i].get());
        return true;
      });
  return accepted;
}

std::vector<const EnemyAI*> Plain(const List& list, Vector3 center, float reach) {
  std::vector<const EnemyAI*> accepted;
  for (const auto& enemy : list) {
    if (Near(enemy.get(), center, reach)) accepted.push_back(enemy.get());
  }
  return accepted;
}

TEST(EnemyIndexTest, QueriesFindWhatThePlainWalkFindsInTheSameOrder) {
  struct Case {
    std::uint32_t seed;
    std::size_t count;
  };
  const Case cases[] = {{1, 30}, {2, 168}, {3, 500}, {4, 1024}, {5, 1500}};
  for (const Case& c : cases) {
    const List list = Layout(c.seed, c.count);
    std::mt19937 random(c.seed + 100);
    std::uniform_real_distribution<float> at(-1000.0f, 700.0f);
    std::uniform_real_distribution<float> reach(0.0f, 120.0f);
    const EnemyIndex::Scope indexed(list);
    EXPECT_EQ(EnemyIndex::Indexing(list), c.count <= 1024) << c.count;
    for (int q = 0; q < 400; ++q) {
      // Half the queries in the clump, where most enemies are; reaches of 0 and beyond the map.
      const Vector3 center = q % 2 == 0 ? Vector3{at(random) / 10, 0, at(random) / 10} : Vector3{at(random), 0, at(random)};
      const float r = q % 50 == 0 ? 0.0f : q % 50 == 1 ? 5000.0f : reach(random);
      const auto expected = Plain(list, center, r);
      ASSERT_EQ(Accepted(list, center, r), expected) << c.seed << " query " << q;
    }
  }
}

// The towers' scan: the quick tests side by side, eight at a time and one by one for the rest,
// with the full test for what they leave open, decide as WithinDistance does on every entry,
// in three dimensions, for every kind of range; each entry found once, in ascending order.
TEST(EnemyIndexTest, TheScanTestsDecideAsTheDistanceTest) {
  List list = Layout(11, 298);
  const Vector3 origin{3.5f, 0.25f, -7.0f};
  // Entries on, just inside and just outside the limits of the quick tests of a range of 40.
  for (const float scale : {1.0f, 0.9995f, 1.0005f, 0.999f, 1.001f, 0.99949f, 1.00051f}) {
    const float side = 40.0f * scale / 1.7320508f;
    list.push_back(EnemyAt(origin + Vector3{40.0f * scale, 0, 0}));
    list.push_back(EnemyAt(origin + Vector3{side, side, side}));
  }
  // 319 entries: the tests take groups of eight, then seven alone; the first seven of those
  // again, so that both ways have entries near the limit.
  for (std::size_t i = 298; i < 305; ++i) list.push_back(list[i]);
  const EnemyIndex::Scope indexed(list);
  // Also from centers beyond the enemies' box, where nothing is tested.
  for (const Vector3 center : {origin, Vector3{5000, 0, 0}, Vector3{0, 0, -5000}, Vector3{-1000, 9, 1000}}) {
    for (const float range : {40.0f, 0.0f, -1.0f, kNaN, kInf, 1e-30f, 1e30f, 25.0f, 80.0f, 1200.0f}) {
      std::vector<bool> within(list.size(), false);
      std::size_t last = 0;
      bool ascending = true;
      ASSERT_TRUE(EnemyIndex::ForEachWithin(list, center, range, [&](std::size_t i) {
        ascending = ascending && i >= last && !within[i];
        last = i;
        within[i] = true;
      }));
      EXPECT_TRUE(ascending) << "range " << range;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const bool expected = list[i] && Battle::WithinDistance(list[i]->LogicPosition, center, range);
        ASSERT_EQ(within[i], expected) << "range " << range << " entry " << i << " from " << center.x;
      }
    }
  }
}

// A visit that removes the entry it hit (a kill) or appends one (a spawn) makes the rest of the
// walk the plain one, from the next index: the hits are those of the plain walk, in order.
TEST(EnemyIndexTest, AVisitThatChangesTheListContinuesAsThePlainWalkWould) {
  const List start = Layout(7, 200);
  const std::shared_ptr<EnemyAI> spawn = EnemyAt({1, 0, 1});
  const auto walk = [&](List& list, bool indexed) {
    std::vector<const EnemyAI*> hits;
    const auto visit = [&](std::size_t i) {
      const EnemyAI* enemy = list[i].get();
      if (!Near(enemy, {0, 0, 0}, 40)) return true;
      hits.push_back(enemy);
      if (hits.size() % 3 == 0) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      if (hits.size() == 4) list.push_back(spawn);
      // A nested query, as an explosion inside a hit makes.
      if (hits.size() % 5 == 0) {
        const Vector3 at = list[0] ? list[0]->LogicPosition : Vector3{};
        EnemyIndex::ForEachNear(
            list, at, 10, [&](Vector3 p) { return NearPosition(p, at, 10); }, [](std::size_t) { return true; });
      }
      return hits.size() < 40;
    };
    if (indexed) {
      const EnemyIndex::Scope scope(list);
      EnemyIndex::ForEachNear(list, {0, 0, 0}, 40, [](Vector3 p) { return NearPosition(p, {0, 0, 0}, 40); }, visit);
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        if (!visit(i)) break;
      }
    }
    return hits;
  };
  List plain = start;
  List indexed = start;
  const auto expected = walk(plain, false);
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(walk(indexed, true), expected);
  EXPECT_EQ(indexed, plain);
}

TEST(EnemyIndexTest, OutsideAScopeTheWalkIsThePlainOne) {
  const List list = Layout(9, 100);
  EXPECT_FALSE(EnemyIndex::Indexing(list));
  EXPECT_FALSE(EnemyIndex::ForEachWithin(list, {0, 0, 0}, 1e6f, [](std::size_t) { FAIL(); }));
  // Every entry that is not null is offered to the test, by its own position.
  std::size_t offered = 0;
  std::size_t visited = 0;
  EnemyIndex::ForEachNear(
      list, {0, 0, 0}, 1, [&](Vector3) { return ++offered, false; }, [&](std::size_t) { return ++visited, true; });
  EXPECT_EQ(offered, static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const auto& e) { return e != nullptr; })));
  EXPECT_EQ(visited, 0u);
  {
    const EnemyIndex::Scope scope(list);
    EXPECT_TRUE(EnemyIndex::Indexing(list));
  }
  EXPECT_FALSE(EnemyIndex::Indexing(list));
}

}  // namespace
