// A recycling list of 10,000 rows scrolled by 37 pixels every frame, as a flung list moves:
// the frame's time and the rows it had to make, against two limits in the same run — the
// same frame with the list standing still (what every frame costs anyway), and a plain loop
// that only calls the fill function for the rows entering the view (the work a frame cannot
// avoid). Counters: rows created over the whole run (they stay at the rows in view plus the
// margin however far it scrolls) and rows filled per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/recycling_list.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/screen.h"
#include "engine/scroll_rect.h"
#include "../support/scroll_view.h"

namespace {

constexpr int kItems = 10000;
constexpr float kRowHeight = 80;
constexpr float kViewHeight = 800;
constexpr float kPixelsPerFrame = 37;

struct ListWorld {
  Engine::Runtime runtime;
  Engine::Ref<Engine::RecyclingList> list;
  long filled = 0;

  ListWorld() {
    Engine::Screen::SetResolution(1920, 1080);
    auto view = Korvel::Bench::MakeVerticalScrollView("View", 600, kViewHeight);
    list = view->AddComponent<Engine::RecyclingList>();
    list->scrollRect = view->GetComponent<Engine::ScrollRect>();
    list->itemSize = kRowHeight;
    list->rowFactory = [](Engine::Ref<Engine::RectTransform>) {
      auto row = Engine::SceneObject::Create("Row", Engine::TransformKind::Rect);
      row->AddComponent<Engine::Image>();
      return row->GetComponent<Engine::RectTransform>();
    };
    list->FillRow = [this](Engine::RowHolder& row) { filled += row.ItemIndex; };
    list->ResetItems(kItems);
    runtime.Step();
  }

  float Hidden() const { return kItems * kRowHeight - kViewHeight; }
};

void BM_RecyclingListScrollFrame(benchmark::State& state) {
  ListWorld world;
  const int fillsBefore = world.list->RowFills();
  float offset = 0;
  for (auto _ : state) {
    offset = std::fmod(offset + kPixelsPerFrame, world.Hidden());
    world.list->SetNormalizedPosition(offset / world.Hidden());
    world.runtime.Step();
  }
  state.counters["rows_created"] = world.list->RowsCreated();
  state.counters["rows_filled_per_frame"] = benchmark::Counter(
      static_cast<double>(world.list->RowFills() - fillsBefore) / static_cast<double>(state.iterations()));
  benchmark::DoNotOptimize(world.filled);
}

void BM_RecyclingListStillFrame(benchmark::State& state) {
  ListWorld world;
  world.list->SetNormalizedPosition(0.5f);
  for (auto _ : state) world.runtime.Step();
  state.counters["rows_created"] = world.list->RowsCreated();
  benchmark::DoNotOptimize(world.filled);
}

// The rows entering the view as it moves by kPixelsPerFrame: only those are filled.
void BM_PlainFillLoop(benchmark::State& state) {
  long filled = 0;
  auto fill = [&filled](int item) { filled += item; };
  float offset = 0;
  int firstShown = 0;
  int lastShown = static_cast<int>(std::ceil(kViewHeight / kRowHeight)) - 1;
  const float hidden = kItems * kRowHeight - kViewHeight;
  for (auto _ : state) {
    offset = std::fmod(offset + kPixelsPerFrame, hidden);
    const int first = static_cast<int>(std::floor(offset / kRowHeight));
    const int last = static_cast<int>(std::ceil((offset + kViewHeight) / kRowHeight)) - 1;
    for (int item = std::max(first, lastShown + 1); item <= last; ++item) fill(item);
    if (first < firstShown) {
      for (int item = first; item <= last; ++item) fill(item);
    }
    firstShown = first;
    lastShown = last;
    benchmark::DoNotOptimize(filled);
  }
}

BENCHMARK(BM_RecyclingListScrollFrame);
BENCHMARK(BM_RecyclingListStillFrame);
BENCHMARK(BM_PlainFillLoop);

}  // namespace
