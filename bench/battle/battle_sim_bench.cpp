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
//
// BM_SiegeWithTowers plays the heaviest demo chapter (105: three routes, about 165 enemies
// alive at the peak) with its winning demo plan (50 and more towers of every kind, their
// bullets and beams, effects and health bars on) and reports game seconds per wall-clock
// second, the peak counts, and the logic frame's cost per live unit (enemies, towers and
// bullets) measured around each logic frame, and the logic's share of the wall time (the rest
// is the rendered frames: components, animation, deferred destruction); BM_PlainUnitLoop moves the same number of
// points one step each and tests each against a target, the least a frame over that many
// units can cost.
//
// BM_RenderedFramesWithWalkers steps rendered frames over N walkers with the logic paused (their
// health bars follow them, their animations advance); set against its own 0-walker row it gives
// the rendered cost per enemy, and BM_PlainFollowLoop, N positions copied, the least of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle/field/battle_bind.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/sim/battle_plan.h"
#include "battle/sim/battle_run.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/tower_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/monster_move_agent.h"
#include "engine/console.h"
#include "support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;

// The demo content root with only the battle's catalogs (the others name components of the
// korvel program): the battle's templates and scene, and the packages with the tables.
const fs::path& BattleContent() {
  static const Korvel::Testing::ScratchDirectory root{"korvel-battle-bench"};
  static const bool made = [] {
    const fs::path demo = KORVEL_DEMO_CONTENT_ROOT;
    fs::create_directories(root / "assets");
    for (const auto& entry : fs::directory_iterator(demo / "assets")) {
      const std::string name = entry.path().filename().string();
      if (name == "catalog.json" || name.starts_with("battle")) fs::copy(entry.path(), root / "assets" / name);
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

// The rendered frames alone over N standing walkers (the logic paused): each frame their
// health bars follow them, their animations advance, and the rest of the scene's passes run.
void BM_RenderedFramesWithWalkers(benchmark::State& state) {
  Walkers walkers(static_cast<int>(state.range(0)));
  walkers.run.Controller().PauseGame = true;
  for (auto _ : state) walkers.run.Runtime().Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The least following N bars can cost: each copies its enemy's position.
void BM_PlainFollowLoop(benchmark::State& state) {
  struct PlainBar {
    Engine::Vector3 owner;
    Engine::Vector3 bar;
  };
  std::vector<PlainBar> bars;
  for (std::int64_t i = 0; i < state.range(0); ++i) bars.push_back({{static_cast<float>(i), 0, 1}, {}});
  for (auto _ : state) {
    for (PlainBar& each : bars) each.bar = each.owner;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr std::int32_t kSiegeChapter = 105;

Battle::BattlePlan SiegePlan() {
  std::ifstream in(fs::path(KORVEL_DEMO_PLANS) / "chapter105-win.plan.json");
  std::ostringstream text;
  text << in.rdbuf();
  return Battle::ReadBattlePlan(text.str());
}

void BM_SiegeWithTowers(benchmark::State& state) {
  const Battle::BattlePlan plan = SiegePlan();
  double gameSeconds = 0;
  double logicSeconds = 0;
  double unitFrames = 0;
  double renderedFrames = 0;
  std::size_t peakEnemies = 0, peakTowers = 0, peakBullets = 0, peakUnits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Battle::BattleRunOptions options;
    options.plan = plan;
    options.events = false;
    options.fps = static_cast<int>(state.range(0));
    auto run = std::make_unique<Battle::BattleRun>(BattleContent(), kSiegeChapter, options);
    auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    auto totals = std::make_shared<std::pair<double, double>>(0, 0);
    run->Controller().Journal.LogicFrameStarting.Add([started] { *started = std::chrono::steady_clock::now(); });
    run->Controller().Journal.LogicFrameEnded.Add([started, totals, &peakEnemies, &peakTowers, &peakBullets, &peakUnits] {
      totals->first += std::chrono::duration<double>(std::chrono::steady_clock::now() - *started).count();
      const std::size_t enemies = Battle::BattleData::List_Enemy.size();
      const std::size_t towers = Battle::BattleData::List_Tower.size();
      const std::size_t bullets = Battle::BattleData::List_Bullet.size();
      totals->second += static_cast<double>(enemies + towers + bullets);
      peakEnemies = std::max(peakEnemies, enemies);
      peakTowers = std::max(peakTowers, towers);
      peakBullets = std::max(peakBullets, bullets);
      peakUnits = std::max(peakUnits, enemies + towers + bullets);
    });
    state.ResumeTiming();
    run->Run();
    state.PauseTiming();
    gameSeconds += static_cast<double>(run->Controller().LogicFrameCount) * Battle::BattleData::FixFrameLen;
    renderedFrames += static_cast<double>(run->RenderedFrames());
    logicSeconds += totals->first;
    unitFrames += totals->second;
    if (run->Result() != "won") state.SkipWithError("the siege plan no longer wins");
    run.reset();
    state.ResumeTiming();
  }
  state.counters["game_s_per_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["logic_share"] = benchmark::Counter(logicSeconds, benchmark::Counter::kIsRate);
  state.counters["logic_ns_per_unit"] = unitFrames > 0 ? logicSeconds / unitFrames * 1e9 : 0;
  state.counters["frames"] = benchmark::Counter(renderedFrames, benchmark::Counter::kAvgIterations);
  state.counters["peak_enemies"] = static_cast<double>(peakEnemies);
  state.counters["peak_towers"] = static_cast<double>(peakTowers);
  state.counters["peak_bullets"] = static_cast<double>(peakBullets);
  state.counters["peak_units"] = static_cast<double>(peakUnits);
}

struct PlainUnit {
  Engine::Vector3 position;
  Engine::Vector3 velocity;
};

void BM_PlainUnitLoop(benchmark::State& state) {
  std::vector<PlainUnit> units;
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    units.push_back({{static_cast<float>(i), 0, 0}, {1, 0, static_cast<float>(i % 7)}});
  }
  const Engine::Vector3 target{60, 0, -40};
  int near = 0;
  for (auto _ : state) {
    for (PlainUnit& unit : units) {
      unit.position = unit.position + unit.velocity * Battle::BattleData::FixFrameLen;
      if (Engine::Vector3::Distance(unit.position, target) <= 45.0f) ++near;
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(near);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["s_per_unit"] = benchmark::Counter(
      static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::OneK::kIs1000);
}

// At a device's 60 rendered frames per second, and at 30, `korvel battle`'s default (about one
// rendered frame per logic frame); the same battle.
BENCHMARK(BM_SiegeWithTowers)->Arg(60)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainUnitLoop)->Arg(150)->Arg(300);
BENCHMARK(BM_HeadlessBattle)->Arg(kHeaviestChapter)->Arg(102)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedFramesOnly)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemyLogicFrame)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(BM_PolylineWalk)->Arg(10)->Arg(50)->Arg(200);
BENCHMARK(BM_RenderedFramesWithWalkers)->Arg(0)->Arg(50)->Arg(200);
BENCHMARK(BM_PlainFollowLoop)->Arg(50)->Arg(200);

}  // namespace
