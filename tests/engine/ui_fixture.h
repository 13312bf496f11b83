// Shared pieces of the UI tests: a world with a 1920 × 1080 screen, overlay canvases, widgets
// placed by their centre and size in screen pixels, and a component that writes every pointer
// event it receives into a log.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/event_system.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/input_driver.h"
#include "engine/pointer_event.h"
#include "engine/rect_transform.h"
#include "engine/screen.h"
#include "engine/scroll_rect.h"
#include "engine_fixture.h"

namespace Engine::Testing {

class UiTest : public EngineTest {
 protected:
  UiTest() {
    Screen::SetResolution(1920, 1080);
    Input::SetPointerKind(PointerKind::Touch);
    EventSystem::SetPixelDragThreshold(10);
  }
  ~UiTest() override { Input::SetPointerKind(PointerKind::Touch); }

  // An overlay canvas with a raycaster.
  static Ref<SceneObject> MakeCanvas(std::string name = "Canvas", int sortingOrder = 0) {
    auto object = SceneObject::Create(std::move(name), TransformKind::Rect);
    object->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    object->AddComponent<GraphicRaycaster>();
    return object;
  }

  // A camera of the given kind and pixel size at `position`, looking along +z, and a canvas
  // with a raycaster in front of it.
  static Ref<Canvas> MakeCameraCanvas(bool orthographic, int width, int height, Vector3 position,
                                      float planeDistance = 100) {
    auto view = SceneObject::Create("View");
    auto camera = view->AddComponent<Camera>();
    camera->orthographic = orthographic;
    camera->pixelWidth = width;
    camera->pixelHeight = height;
    view->transform().SetPosition(position);
    auto object = SceneObject::Create("CameraCanvas", TransformKind::Rect);
    auto canvas = object->AddComponent<Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    canvas->planeDistance = planeDistance;
    object->AddComponent<GraphicRaycaster>();
    return canvas;
  }

  // An object under `parent` whose rectangle is centred on (x, y) with the given size, in
  // the world space of an overlay canvas (screen pixels).
  static Ref<SceneObject> MakeBox(const std::string& name, SceneObject& parent, float x, float y,
                                  float width, float height) {
    auto object = SceneObject::Create(name, TransformKind::Rect);
    auto& rect = static_cast<RectTransform&>(object->transform());
    rect.SetParent(&parent.transform(), false);
    rect.SetSizeDelta({width, height});
    rect.SetPosition({x, y, 0});
    return object;
  }

  // A box with an image that takes hits.
  static Ref<SceneObject> MakeImage(const std::string& name, SceneObject& parent, float x, float y,
                                    float width = 100, float height = 100) {
    auto object = MakeBox(name, parent, x, y, width, height);
    object->AddComponent<Image>();
    return object;
  }

  // A vertical scroll view: an image centred on (x, y) with a clamped ScrollRect whose
  // content runs down from the view's top edge, as a recycling list lays its rows out.
  static Ref<ScrollRect> MakeVerticalScrollView(const std::string& name, SceneObject& parent, float x, float y,
                                                float width, float height) {
    auto view = MakeImage(name, parent, x, y, width, height);
    auto scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = MovementType::Clamped;
    auto content = SceneObject::Create("Content", TransformKind::Rect)->GetComponent<RectTransform>();
    content->SetParent(&view->transform(), false);
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 0});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    return scroll;
  }

  // Names of the objects hit at a point, front to back.
  static std::vector<std::string> HitNames(Vector2 point) {
    std::vector<std::string> names;
    for (const auto& hit : EventSystem::RaycastAll(point)) names.push_back(hit.gameObject->Name());
    return names;
  }

  // Applies every queued input change, one frame each.
  void Drive() { InputDriver::Flush(); }
};

// Writes "<object>.<Event>" for every pointer event into a log, and keeps the last event.
class PointerLog : public Component,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public PointerClickHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  explicit PointerLog(std::vector<std::string>& log) : log_(&log) {}

  void OnPointerDown(PointerEvent& event) override { Note("Down", event); }
  void OnPointerUp(PointerEvent& event) override { Note("Up", event); }
  void OnPointerEnter(PointerEvent& event) override { Note("Enter", event); }
  void OnPointerExit(PointerEvent& event) override { Note("Exit", event); }
  void OnPointerClick(PointerEvent& event) override { Note("Click", event); }
  void OnBeginDrag(PointerEvent& event) override { Note("BeginDrag", event); }
  void OnDrag(PointerEvent& event) override { Note("Drag", event); }
  void OnEndDrag(PointerEvent& event) override { Note("EndDrag", event); }
  void OnScroll(PointerEvent& event) override { Note("Scroll", event); }

  PointerEvent last;

 private:
  void Note(const char* what, const PointerEvent& event) {
    log_->push_back(Name() + "." + what);
    last = event;
  }
  std::vector<std::string>* log_;
};

}  // namespace Engine::Testing
