// The UI event system's raycast at one screen point over a grid of many image widgets under
// one overlay canvas, against the least such a raycast must do: a plain loop testing the same
// screen rectangles and ordering the hits front to back. The ratio is the event system's own
// cost per widget (the walk of the hierarchy, the components looked at, the conversion of
// the point into each rectangle, the raycast filters of the hits).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/screen.h"

namespace {

using Engine::Rect;
using Engine::Vector2;

constexpr float kCell = 40;
constexpr int kColumns = 40;

// Widget i's screen rectangle: a 40-column grid of 40-pixel cells, each widget 60 pixels
// wide so that neighbours overlap and a point hits a few of them.
Rect CellOf(int i) {
  const float x = static_cast<float>(i % kColumns) * kCell;
  const float y = static_cast<float>(i / kColumns) * kCell;
  return {x, y, 60, 60};
}

Vector2 ProbePoint(int count) {
  const Rect middle = CellOf(count / 2);
  return {middle.x + 50, middle.y + 50};
}

void BM_EventSystemRaycast(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Engine::Runtime runtime;
  Engine::Screen::SetResolution(1920, 1080);
  auto canvas = Engine::SceneObject::Create("Canvas", Engine::TransformKind::Rect);
  canvas->AddComponent<Engine::Canvas>();
  canvas->AddComponent<Engine::GraphicRaycaster>();
  for (int i = 0; i < count; ++i) {
    auto widget = Engine::SceneObject::Create("Widget", Engine::TransformKind::Rect);
    auto& rect = static_cast<Engine::RectTransform&>(widget->transform());
    rect.SetParent(&canvas->transform(), false);
    const Rect cell = CellOf(i);
    rect.SetSizeDelta(cell.Size());
    rect.SetPosition({cell.Center().x, cell.Center().y, 0});
    widget->AddComponent<Engine::Image>();
  }
  const Vector2 point = ProbePoint(count);
  std::size_t hits = 0;
  for (auto _ : state) {
    auto results = Engine::EventSystem::RaycastAll(point);
    hits = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_PlainRectangleLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<Rect> rects;
  for (int i = 0; i < count; ++i) rects.push_back(CellOf(i));
  const Vector2 point = ProbePoint(count);
  std::size_t hits = 0;
  for (auto _ : state) {
    std::vector<int> found;
    for (int i = 0; i < count; ++i) {
      if (rects[static_cast<std::size_t>(i)].Contains(point)) found.push_back(i);
    }
    std::sort(found.begin(), found.end(), [](int a, int b) { return a > b; });
    hits = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["hits"] = static_cast<double>(hits);
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_EventSystemRaycast)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainRectangleLoop)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
