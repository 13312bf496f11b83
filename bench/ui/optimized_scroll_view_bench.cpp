// The recycling list fed from a script: a 10,000-row OptimizedScrollView whose Lua data source
// writes each row's label, scrolled by one whole screen every frame, so every row in view is
// handed to a new item and set up again. Limits in the same run: the same frame with a C++
// data source that writes the same label (what the script's part adds to), and the frame with
// the list standing still. Counters: rows created over the run (the rows in view and the
// margin, however far it scrolls), and rows set up per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/launch/install.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/screen.h"
#include "engine/scroll_rect.h"
#include "engine/text.h"
#include "lua/bind/function.h"
#include "lua/lua_manager.h"
#include "../support/scroll_view.h"
#include "ui/scroll/optimized_scroll_view.h"

namespace {

constexpr int kItems = 10000;
constexpr float kRowHeight = 80;
constexpr float kViewHeight = 800;

// Writes "Chapter <n>" to the row's label.
class LabelSource : public Korvel::OptimizedScrollView::IDataSource {
 public:
  void SetupNode(Engine::Ref<Engine::RectTransform> transform, int itemIndex) override {
    transform->GetComponentInChildren<Engine::Text>()->SetText("Chapter " + std::to_string(itemIndex + 1));
    ++setups;
  }
  long setups = 0;
};

struct ListWorld {
  std::unique_ptr<Engine::Runtime> runtime;
  Engine::Ref<Korvel::OptimizedScrollView> list;
  std::shared_ptr<LabelSource> cppSource = std::make_shared<LabelSource>();

  explicit ListWorld(bool scriptSource) {
    Korvel::InstallSystem();
    runtime = std::make_unique<Engine::Runtime>();
    Engine::Screen::SetResolution(1920, 1080);
    auto view = Korvel::Bench::MakeVerticalScrollView("Chapters", 600, kViewHeight);
    list = view->AddComponent<Korvel::OptimizedScrollView>();
    list->scrollRect = view->GetComponent<Engine::ScrollRect>();
    list->itemSize = kRowHeight;
    list->rowFactory = [](Engine::Ref<Engine::RectTransform>) {
      auto row = Engine::SceneObject::Create("Row", Engine::TransformKind::Rect);
      row->AddComponent<Engine::Image>();
      auto label = Engine::SceneObject::Create("Label", Engine::TransformKind::Rect);
      label->transform().SetParent(&row->transform(), false);
      label->AddComponent<Engine::Text>();
      return row->GetComponent<Engine::RectTransform>();
    };
    if (scriptSource) {
      auto& env = *Korvel::LuaManager::Instance()->LuaEnv();
      env.Global().Set("list", list);
      env.DoString(R"(
        setups = 0
        local source = {}
        function source:SetupNode(row, index)
          row:Find('Label'):GetComponent(Engine.Text).text = 'Chapter ' .. (index + 1)
          setups = setups + 1
        end
        list.DataSource = source
      )", "bench");
    } else {
      list->SetDataSource(cppSource);
    }
    list->ResetItems(kItems);
    runtime->Step();
  }
  float Hidden() const { return kItems * kRowHeight - kViewHeight; }
};

void ScrollByScreens(benchmark::State& state, bool scriptSource) {
  ListWorld world(scriptSource);
  const int fillsBefore = world.list->RowFills();
  float offset = 0;
  for (auto _ : state) {
    offset = std::fmod(offset + kViewHeight, world.Hidden());
    world.list->SetNormalizedPosition(offset / world.Hidden());
    world.runtime->Step();
  }
  state.counters["rows_created"] = world.list->RowsCreated();
  state.counters["rows_set_up_per_frame"] =
      static_cast<double>(world.list->RowFills() - fillsBefore) / static_cast<double>(state.iterations());
}

void BM_ScriptSourceScrollScreenFrame(benchmark::State& state) { ScrollByScreens(state, true); }
void BM_CppSourceScrollScreenFrame(benchmark::State& state) { ScrollByScreens(state, false); }

void BM_StillFrame(benchmark::State& state) {
  ListWorld world(true);
  world.list->SetNormalizedPosition(0.5f);
  for (auto _ : state) world.runtime->Step();
  state.counters["rows_created"] = world.list->RowsCreated();
}

BENCHMARK(BM_ScriptSourceScrollScreenFrame);
BENCHMARK(BM_CppSourceScrollScreenFrame);
BENCHMARK(BM_StillFrame);

}  // namespace
