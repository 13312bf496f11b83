// The bullets' hit tests against a clump of enemies, as a siege has them: each of 40 bullets
// asks for the enemies within 5 units of it among N enemies. BM_HitTestsThroughIndex asks
// through the shared enemy index (one snapshot, then each bullet's square tested on the
// positions side by side, and its distance test on the few inside); BM_HitTestsPlainWalk tests
// every enemy for every bullet, as the walk without the index does; BM_HitTestsRawLoop is that
// walk's least cost: the same tests over a plain array of positions, no enemies read. Each
// reports the time per bullet.
//
// The towers' scans over the same clump: each of 54 towers standing round it asks which
// enemies lie within its range (60). BM_ScanThroughIndex takes the index's quick tests side by
// side, eight at a time, and the full distance test only near the limit; BM_ScanRawLoop is the
// scan's least cost without them: the full test over a plain array of positions. Each reports
// the time per tower.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "battle/field/battle_unit.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_index.h"

namespace {

using Battle::EnemyAI;
using Engine::Vector3;

constexpr int kBullets = 40;
constexpr float kHitRadius = 5.0f;

struct Clump {
  std::vector<std::shared_ptr<EnemyAI>> enemies;
  std::vector<Vector3> positions;
  std::vector<Vector3> bullets;

  explicit Clump(std::size_t count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-80.0f, 80.0f);
    for (std::size_t i = 0; i < count; ++i) {
      auto enemy = std::make_shared<EnemyAI>();
      enemy->LogicPosition = {spread(random), 0, spread(random)};
      positions.push_back(enemy->LogicPosition);
      enemies.push_back(std::move(enemy));
    }
    for (int i = 0; i < kBullets; ++i) bullets.push_back({spread(random), 0, spread(random)});
  }
};

bool Hit(Vector3 enemy, Vector3 bullet) {
  return Battle::WithinDistance({enemy.x, 0, enemy.z}, bullet, kHitRadius);
}

void BM_HitTestsThroughIndex(benchmark::State& state) {
  const Clump clump(static_cast<std::size_t>(state.range(0)));
  std::size_t hits = 0;
  for (auto _ : state) {
    // A new walk: the index takes its snapshot and grid again, as each logic frame does.
    const Battle::EnemyIndex::Scope indexed(clump.enemies);
    for (const Vector3& bullet : clump.bullets) {
      Battle::EnemyIndex::ForEachNear(
          clump.enemies, bullet, kHitRadius, [&](Vector3 position) { return Hit(position, bullet); },
          [&](std::size_t) {
            hits += 1;
            return true;
          });
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kBullets);
}

void BM_HitTestsPlainWalk(benchmark::State& state) {
  const Clump clump(static_cast<std::size_t>(state.range(0)));
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const Vector3& bullet : clump.bullets) {
      for (const auto& enemy : clump.enemies) hits += enemy && Hit(enemy->LogicPosition, bullet) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kBullets);
}

void BM_HitTestsRawLoop(benchmark::State& state) {
  const Clump clump(static_cast<std::size_t>(state.range(0)));
  std::size_t hits = 0;
  for (auto _ : state) {
    for (const Vector3& bullet : clump.bullets) {
      for (const Vector3& position : clump.positions) hits += Hit(position, bullet) ? 1 : 0;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kBullets);
}

constexpr int kTowers = 54;
constexpr float kTowerRange = 60.0f;

std::vector<Vector3> TowersRound() {
  std::mt19937 random(9);
  std::uniform_real_distribution<float> spread(-100.0f, 100.0f);
  std::vector<Vector3> towers;
  for (int i = 0; i < kTowers; ++i) towers.push_back({spread(random), 0, spread(random)});
  return towers;
}

void BM_ScanThroughIndex(benchmark::State& state) {
  const Clump clump(static_cast<std::size_t>(state.range(0)));
  const std::vector<Vector3> towers = TowersRound();
  std::size_t found = 0;
  for (auto _ : state) {
    const Battle::EnemyIndex::Scope indexed(clump.enemies);
    for (const Vector3& tower : towers) {
      Battle::EnemyIndex::ForEachWithin(clump.enemies, tower, kTowerRange, [&](std::size_t) { found += 1; });
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kTowers);
}

void BM_ScanRawLoop(benchmark::State& state) {
  const Clump clump(static_cast<std::size_t>(state.range(0)));
  const std::vector<Vector3> towers = TowersRound();
  std::size_t found = 0;
  for (auto _ : state) {
    for (const Vector3& tower : towers) {
      for (const Vector3& position : clump.positions) {
        found += Battle::WithinDistance(position, tower, kTowerRange) ? 1 : 0;
      }
    }
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * kTowers);
}

BENCHMARK(BM_ScanThroughIndex)->Arg(60)->Arg(168)->Arg(400);
BENCHMARK(BM_ScanRawLoop)->Arg(60)->Arg(168)->Arg(400);
BENCHMARK(BM_HitTestsThroughIndex)->Arg(60)->Arg(168)->Arg(400);
BENCHMARK(BM_HitTestsPlainWalk)->Arg(60)->Arg(168)->Arg(400);
BENCHMARK(BM_HitTestsRawLoop)->Arg(60)->Arg(168)->Arg(400);

}  // namespace
