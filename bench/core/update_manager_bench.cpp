// One raise of UpdateManager.OnUpdate with N subscribers (the per-frame fan-out that script
// behaviours ride on), against calling the same N std::function callbacks from a plain vector
// in the same run.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "core/update_manager.h"
#include "engine/runtime.h"

namespace {

void BM_UpdateManagerRaise(benchmark::State& state) {
  Engine::Runtime runtime;
  auto manager = Korvel::UpdateManager::Instance();
  long counter = 0;
  for (int i = 0; i < state.range(0); ++i) manager->OnUpdate.Add([&counter] { ++counter; });
  auto& event = manager->OnUpdate;
  for (auto _ : state) {
    event.Invoke();
    benchmark::DoNotOptimize(counter);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainFunctionVector(benchmark::State& state) {
  long counter = 0;
  std::vector<std::function<void()>> callbacks;
  for (int i = 0; i < state.range(0); ++i) callbacks.emplace_back([&counter] { ++counter; });
  for (auto _ : state) {
    for (const auto& callback : callbacks) callback();
    benchmark::DoNotOptimize(counter);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_UpdateManagerRaise)->Arg(1)->Arg(16)->Arg(256);
BENCHMARK(BM_PlainFunctionVector)->Arg(1)->Arg(16)->Arg(256);

}  // namespace
