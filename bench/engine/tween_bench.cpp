// One animation step of many tweens, each moving its own object's local position along the
// default ease, against the least such a step must do: a plain loop that computes the same
// eased interpolation and writes it into the same transforms. The ratio is the tweens' own
// cost per value (the target check, the loop and state bookkeeping, the calls through
// std::function).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/easing.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/tween.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDuration = 2.0f;

std::vector<Engine::Transform*> MakeMovers(int count) {
  std::vector<Engine::Transform*> movers;
  for (int i = 0; i < count; ++i) movers.push_back(&Engine::SceneObject::Create("Coin")->transform());
  return movers;
}

void BM_Tweens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Engine::Runtime runtime;
  for (Engine::Transform* mover : MakeMovers(count)) {
    Engine::Tween::MoveLocal(*mover, {10, 0, 5}, kDuration)->SetLoops(-1);
  }
  runtime.Step();  // the tweens start counting from the frame after the one that made them
  for (auto _ : state) Engine::Tween::AdvanceAll(kFrame);
  state.SetItemsProcessed(state.iterations() * count);
}

struct PlainTween {
  Engine::Transform* transform;
  Engine::Vector3 start;
  Engine::Vector3 end;
  float elapsed = 0;
};

void BM_PlainLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Engine::Runtime runtime;
  std::vector<PlainTween> tweens;
  for (Engine::Transform* mover : MakeMovers(count)) {
    tweens.push_back({mover, mover->LocalPosition(), {10, 0, 5}});
  }
  for (auto _ : state) {
    for (PlainTween& tween : tweens) {
      tween.elapsed += kFrame;
      if (tween.elapsed >= kDuration) tween.elapsed -= kDuration;
      const float eased = Engine::Evaluate(Engine::kDefaultEase, tween.elapsed / kDuration);
      tween.transform->SetLocalPosition(tween.start + (tween.end - tween.start) * eased);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_Tweens)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainLoop)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
