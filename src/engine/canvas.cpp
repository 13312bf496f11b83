/*
 * Keeps process-wide lists of canvases and raycasters, resolves nested canvases by walking up the
 * transforms, and fits screen-space root canvases to the screen or to a camera's view.
 * ParentCanvas is the single upward step on which the root, sorting order and event camera lookups
 * are built. Placement runs when a canvas is enabled, when Screen::SizeChanged fires and on
 * ForceUpdateCanvases. Canvases are listed from OnEnable to OnDisable, raycasters from Awake to
 * OnDestroy.
 */
#include "engine/canvas.h"

#include <algorithm>
#include <vector>

#include "base/event.h"
#include "engine/rect_transform.h"
#include "engine/screen.h"

namespace Engine {
namespace {

std::vector<Canvas*>& Canvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

std::vector<GraphicRaycaster*>& Raycasters() {
  static std::vector<GraphicRaycaster*> raycasters;
  return raycasters;
}

// Starts at the parent transform, so a canvas never finds itself. Disabled canvases are skipped,
// so one nested in a disabled canvas belongs to the next enabled one up, or becomes a root itself.
const Canvas* ParentCanvas(const Canvas& canvas) {
  for (const Transform* at = canvas.transform().Parent(); at; at = at->Parent()) {
    for (const auto& found : at->sceneObject().GetComponents<Canvas>()) {
      if (found->Enabled()) return found.Get();
    }
  }
  return nullptr;
}

}  // namespace

bool Canvas::IsRootCanvas() const { return ParentCanvas(*this) == nullptr; }

const Canvas& Canvas::RootCanvas() const {
  const Canvas* root = this;
  while (const Canvas* parent = ParentCanvas(*root)) root = parent;
  return *root;
}

int Canvas::EffectiveSortingOrder() const {
  const Canvas* at = this;
  // Climbs to the first canvas that overrides sorting, or to the root: order 5 nested under a root
  // of order 2 counts as 2 unless the nested canvas sets overrideSorting.
  while (!at->overrideSorting) {
    const Canvas* parent = ParentCanvas(*at);
    if (!parent) break;
    at = parent;
  }
  return at->sortingOrder;
}

const Camera* Canvas::EventCamera() const {
  const Canvas& root = RootCanvas();
  switch (root.renderMode) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return root.worldCamera.Get();
    case RenderMode::WorldSpace: return root.worldCamera ? root.worldCamera.Get() : Camera::main().Get();
  }
  return nullptr;
}

void Canvas::UpdatePlacement() {
  if (!IsRootCanvas() || renderMode == RenderMode::WorldSpace) return;
  auto* rect = dynamic_cast<RectTransform*>(&transform());
  if (!rect) return;
  const Camera* camera = renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.Get() : nullptr;
  rect->SetPivot({0.5f, 0.5f});
  if (!camera) {
    const auto width = static_cast<float>(Screen::Width());
    const auto height = static_cast<float>(Screen::Height());
    rect->SetSizeDelta({width, height});
    rect->SetLocalRotation(Quaternion());
    rect->SetLocalScale(Vector3::one());
    // With the pivot centred, half the screen size puts the bottom-left corner at the world
    // origin, so world x and y equal screen pixels.
    rect->SetPosition({width / 2, height / 2, 0});
    return;
  }
  const auto width = static_cast<float>(std::max(camera->PixelWidth(), 1));
  const auto height = static_cast<float>(std::max(camera->PixelHeight(), 1));
  // What the camera shows from the bottom to the top of its view at the plane's distance.
  const float viewHeight = Vector3::Distance(camera->ScreenToWorldPoint({0, 0, planeDistance}),
                                             camera->ScreenToWorldPoint({0, height, planeDistance}));
  // World units per pixel. An orthographicSize of 5 shows 10 units, so at 1000 pixels the scale is
  // 0.01: the rect keeps its size in pixels and the scale shrinks it to fill the view.
  const float scale = viewHeight / height;
  const Transform& view = camera->transform();
  rect->SetSizeDelta({width, height});
  rect->SetRotation(view.Rotation());
  rect->SetLocalScale({scale, scale, scale});
  rect->SetPosition(view.Position() + view.Forward() * planeDistance);
}

void Canvas::ForceUpdateCanvases() {
  // Walks a copy, so the loop's iterators stay valid even if the list changes during placement.
  const std::vector<Canvas*> canvases = Canvases();
  for (Canvas* canvas : canvases) canvas->UpdatePlacement();
}

const std::vector<Canvas*>& Canvas::ActiveCanvases() { return Canvases(); }

void Canvas::OnEnable() {
  auto& canvases = Canvases();
  if (std::find(canvases.begin(), canvases.end(), this) == canvases.end()) canvases.push_back(this);
  // The key lets OnDisable remove exactly this handler, and the captured Ref is tested before each
  // use.
  Screen::SizeChanged.Add(Korvel::EventKey(this), [canvas = Ref<Canvas>(this)] {
    if (canvas) canvas->UpdatePlacement();
  });
  UpdatePlacement();
}

void Canvas::OnDisable() {
  std::erase(Canvases(), this);
  Screen::SizeChanged.Remove(Korvel::EventKey(this));
}

const std::vector<GraphicRaycaster*>& GraphicRaycaster::All() { return Raycasters(); }
void GraphicRaycaster::Awake() { Raycasters().push_back(this); }
void GraphicRaycaster::OnDestroy() { std::erase(Raycasters(), this); }

}  // namespace Engine
