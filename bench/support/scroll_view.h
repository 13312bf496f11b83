// A vertical scroll view for the list benchmarks: a view of the given size on an overlay
// canvas, with its content anchored along the view's top edge, as the recycling list expects.
// Benchmark programs only; header-only.
#pragma once

#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/scene_object.h"
#include "engine/scroll_rect.h"

namespace Korvel::Bench {

// The view object (its ScrollRect's object) named `name`.
inline Engine::Ref<Engine::SceneObject> MakeVerticalScrollView(const char* name, float width, float height) {
  auto canvas = Engine::SceneObject::Create("Canvas", Engine::TransformKind::Rect);
  canvas->AddComponent<Engine::Canvas>();
  auto view = Engine::SceneObject::Create(name, Engine::TransformKind::Rect);
  auto& viewRect = static_cast<Engine::RectTransform&>(view->transform());
  viewRect.SetParent(&canvas->transform(), false);
  viewRect.SetSizeDelta({width, height});
  auto scroll = view->AddComponent<Engine::ScrollRect>();
  scroll->horizontal = false;
  auto content = Engine::SceneObject::Create("Content", Engine::TransformKind::Rect);
  auto& contentRect = static_cast<Engine::RectTransform&>(content->transform());
  contentRect.SetParent(&viewRect, false);
  contentRect.SetAnchorMin({0, 1});
  contentRect.SetAnchorMax({1, 1});
  contentRect.SetPivot({0.5f, 1});
  contentRect.SetSizeDelta({0, 0});
  contentRect.SetAnchoredPosition({0, 0});
  scroll->content = Engine::Ref<Engine::RectTransform>(&contentRect);
  return view;
}

}  // namespace Korvel::Bench
