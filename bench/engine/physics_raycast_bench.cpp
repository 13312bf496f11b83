// A ray cast masked to one layer (a bullet's cast at the enemies) in a scene whose other layer
// holds many more colliders (the map's cells), against the least such a cast must do: a plain
// loop testing the same rays against the colliders of that layer alone, kept in a vector. The
// ratio is the cast's own cost (the walk of the layer's list, the active and mask checks, the
// tie rule); the cells add nothing to it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/box_collider.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"

namespace {

using Engine::BoxCollider;
using Engine::Vector3;

constexpr int kCellLayer = 8;
constexpr int kEnemyLayer = 9;
constexpr int kCells = 2000;
constexpr int kRays = 64;

// `enemies` boxes on the enemy layer in a row along x, and kCells boxes on the cell layer in a
// grid under them.
std::vector<BoxCollider*> BuildScene(int enemies) {
  for (int i = 0; i < kCells; ++i) {
    auto cell = Engine::SceneObject::Create("Cell");
    cell->transform().SetPosition({static_cast<float>(i % 50), -1, static_cast<float>(i / 50)});
    cell->SetLayer(kCellLayer);
    cell->AddComponent<BoxCollider>();
  }
  std::vector<BoxCollider*> colliders;
  for (int i = 0; i < enemies; ++i) {
    auto enemy = Engine::SceneObject::Create("Enemy");
    enemy->transform().SetPosition({static_cast<float>(i) * 0.5f, 0, 10});
    enemy->SetLayer(kEnemyLayer);
    colliders.push_back(enemy->AddComponent<BoxCollider>().Get());
  }
  return colliders;
}

Vector3 RayOrigin(int ray, int enemies) {
  return {static_cast<float>(ray % enemies) * 0.5f, 0, 0};
}

void BM_RaycastOneLayer(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  Engine::Runtime runtime;
  BuildScene(enemies);
  int hits = 0;
  for (auto _ : state) {
    for (int ray = 0; ray < kRays; ++ray) {
      Engine::RaycastHit hit;
      hits += Engine::Physics::Raycast(RayOrigin(ray, enemies), {0, 0, 1}, hit, 100.0f,
                                       1 << kEnemyLayer);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}

void BM_PlainSlabLoop(benchmark::State& state) {
  const int enemies = static_cast<int>(state.range(0));
  Engine::Runtime runtime;
  const std::vector<BoxCollider*> colliders = BuildScene(enemies);
  int hits = 0;
  for (auto _ : state) {
    for (int ray = 0; ray < kRays; ++ray) {
      const Engine::Ray cast{RayOrigin(ray, enemies), {0, 0, 1}};
      const BoxCollider* nearest = nullptr;
      float distance = 0;
      for (const BoxCollider* collider : colliders) {
        const auto intersection = collider->Intersect(cast, 100.0f);
        if (intersection && (!nearest || intersection->distance < distance)) {
          nearest = collider;
          distance = intersection->distance;
        }
      }
      hits += nearest != nullptr;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kRays);
}

BENCHMARK(BM_RaycastOneLayer)->Arg(20)->Arg(200);
BENCHMARK(BM_PlainSlabLoop)->Arg(20)->Arg(200);

}  // namespace
