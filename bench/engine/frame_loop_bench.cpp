// One headless frame of the engine with many components that each do a trivial Update and
// LateUpdate, against the least such a frame must do: a plain loop making the same two
// virtual calls on objects in a vector. The ratio is the frame loop's own cost per component
// (the active and enabled checks, the phases, destruction and routine bookkeeping).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace {

class Counter : public Engine::Component {
 public:
  explicit Counter(long& total) : total_(&total) {}

 protected:
  void Update() override { ++*total_; }
  void LateUpdate() override { ++*total_; }

 private:
  long* total_;
};

void BM_EngineFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  long total = 0;
  Engine::Runtime runtime;
  Engine::Time::SetFixedDeltaTime(1000.0f);  // no fixed steps: the plain loop has none
  for (int i = 0; i < count; ++i) {
    Engine::SceneObject::Create("Unit")->AddComponent<Counter>(total);
  }
  runtime.Step();  // Start runs once, outside the timing
  for (auto _ : state) runtime.Step();
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * count);
}

// The same frame in a scene that also holds ten times as many components of a class without
// per-frame hooks, most of them disabled (renderers, colliders, agents): once one of them has
// met a pass, none of them is walked again, so the frame should cost what BM_EngineFrame does.
class Plain : public Engine::Component {};

void BM_EngineFrameAmongPlainComponents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  long total = 0;
  Engine::Runtime runtime;
  Engine::Time::SetFixedDeltaTime(1000.0f);
  for (int i = 0; i < count; ++i) {
    auto object = Engine::SceneObject::Create("Unit");
    object->AddComponent<Counter>(total);
    for (int plain = 0; plain < 10; ++plain) {
      auto component = object->AddComponent<Plain>();
      if (i > 0 || plain > 0) component->SetEnabled(false);
    }
  }
  runtime.Step();
  for (auto _ : state) runtime.Step();
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * count);
}

struct PlainBehaviour {
  virtual ~PlainBehaviour() = default;
  virtual void Update() = 0;
  virtual void LateUpdate() = 0;
};

struct PlainCounter final : PlainBehaviour {
  explicit PlainCounter(long& total) : total_(&total) {}
  void Update() override { ++*total_; }
  void LateUpdate() override { ++*total_; }
  long* total_;
};

void BM_PlainLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  long total = 0;
  std::vector<std::unique_ptr<PlainBehaviour>> behaviours;
  for (int i = 0; i < count; ++i) behaviours.push_back(std::make_unique<PlainCounter>(total));
  for (auto _ : state) {
    for (auto& behaviour : behaviours) behaviour->Update();
    for (auto& behaviour : behaviours) behaviour->LateUpdate();
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_EngineFrameAmongPlainComponents)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainLoop)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
