// The headless battle and the enemies' logic frame.
//
// BM_HeadlessBattle plays a demo chapter with no towers through the battle runner, as
// `korvel battle` does, and reports game seconds simulated per wall-clock second (the goal is
// at least 1000); BM_RenderedFramesOnly steps the same loaded battle scene as many rendered
// frames with no battle running, the engine's share of that figure.
//
// BM_EnemyLogicFrame runs one logic frame with N walking enemies; BM_PolylineWalk moves N
// points along the same polylines with the same rule (a step of speed x 0.033 towards the
// next point, snapping onto it) and nothing else: the least a logic frame of N walkers costs.
// Both report the time per enemy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_bind.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/sim/battle_run.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/monster_move_agent.h"
#include "engine/console.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// The demo content root without the demo scene's own catalog, whose components belong to the
// korvel program: the battle's templates and scene, and the packages with the tables.
const fs::path& BattleContent() {
  static const Korvel::Testing::ScratchDirectory root{"korvel-battle-bench"};
  static const bool made = [] {
    const fs::path demo = KORVEL_DEMO_CONTENT_ROOT;
    fs::create_directories(root / "assets");
    for (const auto& entry : fs::directory_iterator(demo / "assets")) {
      if (entry.path().filename() != "demo.catalog.json") fs::copy(entry.path(), root / "assets" / entry.path().filename());
    }
    fs::create_directory_symlink(demo / "Packages", root / "Packages");
    fs::create_symlink(demo / "Packages.manifest", root / "Packages.manifest");
    Battle::RegisterFieldComponents();
    Engine::Console::SetSink({});
    return true;
  }();
  (void)made;
  return root.Path();
}

constexpr std::int32_t kHeaviestChapter = 103;  // three routes, the most enemies per wave

void BM_HeadlessBattle(benchmark::State& state) {
  const auto chapter = static_cast<std::int32_t>(state.range(0));
  double gameSeconds = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto run = std::make_unique<Battle::BattleRun>(BattleContent(), chapter, Battle::BattleRunOptions{});
    state.ResumeTiming();
    run->Run();
    state.PauseTiming();
    gameSeconds += static_cast<double>(run->Controller().LogicFrameCount) * Battle::BattleData::FixFrameLen;
    frames += run->RenderedFrames();
    run.reset();
    state.ResumeTiming();
  }
  state.counters["game_s_per_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}

void BM_RenderedFramesOnly(benchmark::State& state) {
  Battle::BattleRunOptions options;
  options.maxSeconds = 0.001f;
  Battle::BattleRun run(BattleContent(), kHeaviestChapter, options);
  const auto frames = state.range(0);
  for (auto _ : state) {
    for (std::int64_t i = 0; i < frames; ++i) run.Runtime().Step();
  }
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * frames) / 60.0, benchmark::Counter::kIsRate);
}

// The battle of the heaviest chapter with `count` enemies walking its routes in turn, the
// spawning stopped; they walk back to the start before any reaches the crystal.
struct Walkers {
  static Battle::BattleRunOptions Endless() {
    Battle::BattleRunOptions options;
    options.maxSeconds = 1.0e9f;  // the runner would pause the logic at its time limit
    return options;
  }
  explicit Walkers(int count) : run(BattleContent(), kHeaviestChapter, Endless()) {
    Battle::BattleController& battle = run.Controller();
    battle.StartSpawn = false;
    battle.OneWaveSpawn.clear();
    Battle::MapController& map = run.Map();
    const auto model = AddressableManager::LoadAssetAsync("grub");
    for (int i = 0; i < count; ++i) {
      Engine::Ref<Engine::SceneObject> object = Battle::CloneTemplate(*model.Result(), map.EnemyPoint.Get());
      auto enemy = std::make_shared<Battle::EnemyAI>();
      const std::int32_t path = map.PathInfoList[static_cast<std::size_t>(i) % map.PathInfoList.size()]->PathId;
      enemy->InitEnemy(object, {}, {}, 16, 1000, 101, 0, path);
      enemy->CurrentStatus = Battle::EnumEnemyStatus::Run;
      enemy->agent->isStopped = false;
      Battle::BattleData::List_Enemy.push_back(enemy);
    }
  }
  // The walkers; the enemy list also holds the map's neutral towers.
  static bool Walking(const Battle::EnemyAI& enemy) { return enemy.agent != nullptr; }
  void Rewind() {
    for (const auto& enemy : Battle::BattleData::List_Enemy) {
      if (!Walking(*enemy)) continue;
      enemy->agent->MoveIndex = 0;
      enemy->LogicPosition = enemy->agent->ListRealMovePath.front();
    }
  }
  Battle::BattleRun run;
};

// Fewer logic frames than the shortest walk takes.
constexpr std::int64_t kRewindEvery = 200;

void BM_EnemyLogicFrame(benchmark::State& state) {
  Walkers walkers(static_cast<int>(state.range(0)));
  Battle::BattleController& battle = walkers.run.Controller();
  std::int64_t frames = 0;
  for (auto _ : state) {
    battle.FrameUpdateLogic();
    if (++frames % kRewindEvery == 0) {
      state.PauseTiming();
      walkers.Rewind();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct PlainWalker {
  const std::vector<Engine::Vector3>* points;
  std::size_t index;
  Engine::Vector3 position;
  float speed;
};

void BM_PolylineWalk(benchmark::State& state) {
  Walkers walkers(static_cast<int>(state.range(0)));
  std::vector<PlainWalker> points;
  for (const auto& enemy : Battle::BattleData::List_Enemy) {
    if (!Walkers::Walking(*enemy)) continue;
    const auto& path = enemy->agent->ListRealMovePath;
    points.push_back({&path, 0, path.front(), 16});
  }
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (PlainWalker& walker : points) {
      const std::vector<Engine::Vector3>& path = *walker.points;
      if (walker.index + 1 >= path.size()) continue;
      const Engine::Vector3 a = path[walker.index];
      const Engine::Vector3 b = path[walker.index + 1];
      const Engine::Vector3 step = (b - a).Normalized() * Battle::BattleData::FixFrameLen * walker.speed;
      if (((walker.position - a) + step).Magnitude() < (b - a).Magnitude()) {
        walker.position = walker.position + step;
      } else {
        walker.position = b;
        walker.index += 1;
      }
    }
    benchmark::ClobberMemory();
    if (++frames % kRewindEvery == 0) {
      for (PlainWalker& walker : points) {
        walker.index = 0;
        walker.position = walker.points->front();
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_HeadlessBattle)->Arg(kHeaviestChapter)->Arg(102)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedFramesOnly)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemyLogicFrame)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(BM_PolylineWalk)->Arg(10)->Arg(50)->Arg(200);

}  // namespace
