// One logic frame of a battle with no units but a few hundred registered action managers,
// each holding one pending delayed call, as a battle accumulates them (every tower, enemy and
// bullet registers one). Compared in the same run with the least work such a frame must do:
// a plain loop that adds the frame length to each pending delay and compares it with its plan.
// In a battle most registered managers hold nothing most of the time: the idle case registers
// twenty times as many managers as hold a delay, against the plain loop over those delays.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/delay_do.h"

namespace {

void BM_LogicFrameWithActionManagers(benchmark::State& state) {
  const int managers = static_cast<int>(state.range(0));
  Battle::BattleData::Release();
  auto battle = std::make_shared<Battle::BattleController>();
  int fired = 0;
  for (int i = 0; i < managers; ++i) {
    auto manager = std::make_shared<ActionManager>();
    auto delay = std::make_shared<DelayDo>();
    delay->Init(1.0e9f, [&fired] { ++fired; });
    manager->AddAction(delay);
    Battle::BattleData::_ActionMainManager->AddActionManager(manager);
  }
  for (auto _ : state) battle->FrameUpdateLogic();
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations() * managers);
  Battle::BattleData::Release();
}

void BM_LogicFrameWithIdleManagers(benchmark::State& state) {
  const int busy = static_cast<int>(state.range(0));
  Battle::BattleData::Release();
  auto battle = std::make_shared<Battle::BattleController>();
  int fired = 0;
  // The units own their managers; most have no action.
  std::vector<std::shared_ptr<ActionManager>> owned;
  for (int i = 0; i < busy * 20; ++i) {
    auto manager = std::make_shared<ActionManager>();
    Battle::BattleData::_ActionMainManager->AddActionManager(manager);
    if (i % 20 == 0) {
      auto delay = std::make_shared<DelayDo>();
      delay->Init(1.0e9f, [&fired] { ++fired; });
      manager->AddAction(delay);
    }
    owned.push_back(std::move(manager));
  }
  for (auto _ : state) battle->FrameUpdateLogic();
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations() * busy);
  Battle::BattleData::Release();
}

struct PlainDelay {
  float plan;
  float elapsed;
  bool enabled;
};

void BM_PlainDelayLoop(benchmark::State& state) {
  std::vector<PlainDelay> delays(static_cast<std::size_t>(state.range(0)), PlainDelay{1.0e9f, 0, true});
  int fired = 0;
  for (auto _ : state) {
    for (PlainDelay& delay : delays) {
      if (!delay.enabled) continue;
      delay.elapsed += Battle::BattleData::FixFrameLen;
      if (delay.plan <= delay.elapsed) {
        delay.enabled = false;
        ++fired;
      }
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(fired);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LogicFrameWithActionManagers)->Arg(100)->Arg(300)->Arg(600);
BENCHMARK(BM_LogicFrameWithIdleManagers)->Arg(20)->Arg(100);
BENCHMARK(BM_PlainDelayLoop)->Arg(20)->Arg(100)->Arg(300)->Arg(600);

}  // namespace
