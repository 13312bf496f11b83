// One value pushed through a watcher from Lua — a label's text through TextValueWatcher, a
// slider's value through SliderValueWatcher — against its natural limit in the same run: the
// same widget field set from C++. Each iteration pushes kPushes values, alternating between a
// few, so every push changes the widget; items are pushes.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "core/launch/install.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "lua/bind/function.h"
#include "lua/lua_manager.h"
#include "mvvm/widget_watchers.h"

namespace {

using Korvel::MVVM::Watcher::SliderValueWatcher;
using Korvel::MVVM::Watcher::TextValueWatcher;

// Drives one label and one slider, each by two routes: a Lua loop calling the widget's watcher,
// and a C++ loop calling the widget's setter directly. The four benchmarks share a single World,
// built on first use, so widget state carries over from one to the next. Both routes step through
// the same values in the same order. As 1000 is a multiple of 4, an iteration ends on index 0 and
// the next starts on index 1, so the value changes across iterations too.
constexpr int kPushes = 1000;
// Must match the tables in the Lua chunk below, entry for entry. The size must stay 4, because the
// loops pick an entry with i & 3: i = 1 takes "Wave 2", i = 4 wraps to "Wave 1".
const std::array<std::string, 4> kTexts = {"Wave 1", "Wave 2", "Gold 120", "Gold 1 200"};
constexpr std::array<float, 4> kValues = {0.1f, 0.35f, 0.6f, 0.85f};

// Members are destroyed in reverse order, so the Lua functions and the widget references are
// released before the runtime declared first.
struct World {
  std::unique_ptr<Engine::Runtime> runtime;
  Engine::Ref<Engine::Text> label;
  Engine::Ref<Engine::Slider> slider;
  Engine::Ref<TextValueWatcher> textWatcher;
  Engine::Ref<SliderValueWatcher> sliderWatcher;
  Korvel::LuaBind::LuaFunction pushTexts;
  Korvel::LuaBind::LuaFunction pushValues;

  World() {
    Korvel::InstallSystem();
    runtime = std::make_unique<Engine::Runtime>();
    auto labelObject = Engine::SceneObject::Create("Gold", Engine::TransformKind::Rect);
    label = labelObject->AddComponent<Engine::Text>();
    textWatcher = labelObject->AddComponent<TextValueWatcher>();
    textWatcher->Target = label;
    auto sliderObject = Engine::SceneObject::Create("Volume", Engine::TransformKind::Rect);
    slider = sliderObject->AddComponent<Engine::Slider>();
    sliderWatcher = sliderObject->AddComponent<SliderValueWatcher>();
    sliderWatcher->SetTarget(slider);
    auto& env = *Korvel::LuaManager::Instance()->LuaEnv();
    env.DoString(R"(
      local texts = { 'Wave 1', 'Wave 2', 'Gold 120', 'Gold 1 200' }
      local values = { 0.1, 0.35, 0.6, 0.85 }
      function PushTexts(watcher, n)
        for i = 1, n do watcher:OnValueChanged(texts[(i & 3) + 1]) end
      end
      function PushValues(watcher, n)
        for i = 1, n do watcher:OnValueChanged(values[(i & 3) + 1]) end
      end
    )", "bench");
    // Fetched once here, so the timed loops do not pay for finding the functions by name.
    pushTexts = env.Global().Get<Korvel::LuaBind::LuaFunction>("PushTexts");
    pushValues = env.Global().Get<Korvel::LuaBind::LuaFunction>("PushValues");
  }
};

// The first caller pays for construction before its timing loop starts.
World& TheWorld() {
  static World world;
  return world;
}

void BM_LuaPushLabelText(benchmark::State& state) {
  World& world = TheWorld();
  // One call from C++ into Lua covers kPushes calls back to the watcher, so the cost of entering
  // Lua is spread over 1000 pushes.
  for (auto _ : state) world.pushTexts.Call<void>(world.textWatcher, kPushes);
  state.SetItemsProcessed(state.iterations() * kPushes);
}

void BM_CppSetLabelText(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    for (int i = 1; i <= kPushes; ++i) world.label->SetText(kTexts[i & 3]);
    // Reading the text back once per iteration keeps the result in use, so the compiler cannot
    // treat it as dead.
    benchmark::DoNotOptimize(world.label->GetText().data());
  }
  state.SetItemsProcessed(state.iterations() * kPushes);
}

void BM_LuaPushSliderValue(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) world.pushValues.Call<void>(world.sliderWatcher, kPushes);
  state.SetItemsProcessed(state.iterations() * kPushes);
}

void BM_CppSetSliderValue(benchmark::State& state) {
  World& world = TheWorld();
  for (auto _ : state) {
    for (int i = 1; i <= kPushes; ++i) world.slider->SetValue(kValues[i & 3]);
    benchmark::DoNotOptimize(world.slider->Value());
  }
  state.SetItemsProcessed(state.iterations() * kPushes);
}

BENCHMARK(BM_LuaPushLabelText);
BENCHMARK(BM_CppSetLabelText);
BENCHMARK(BM_LuaPushSliderValue);
BENCHMARK(BM_CppSetSliderValue);

}  // namespace
