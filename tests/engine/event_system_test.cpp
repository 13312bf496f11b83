// The UI event system: which graphics a screen point hits and in what order, and which
// handlers hear the pointer's events.
#include <gmock/gmock.h>

#include <stdexcept>

#include "engine/button.h"
#include "engine/camera.h"
#include "engine/canvas_group.h"
#include "engine/rect_transform_utility.h"
#include "engine/time.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Takes hits only to the left of a screen x.
class LeftOf : public Component, public RaycastFilter {
 public:
  // With the default of 0 the filter turns down each point whose x is 0 or more, so a test has to
  // set the edge before the component lets a hit through. The comparison is strict: a point
  // exactly on the edge is refused.
  float edge = 0;
  bool IsRaycastLocationValid(Vector2 point, const Camera*) const override { return point.x < edge; }
};

// Adds nothing to UiTest; the subclass only gives these tests a suite name of their own.
class EventSystemTest : public UiTest {};

TEST_F(EventSystemTest, HitsGoFrontToBackBySortingOrderThenDrawingOrder) {
  auto back = MakeCanvas("Back", 0);
  auto front = MakeCanvas("Front", 5);
  MakeImage("Low", *front, 500, 500, 200, 200);
  auto panel = MakeImage("Panel", *back, 500, 500, 400, 400);
  MakeImage("Child", *panel, 500, 500, 100, 100);
  MakeImage("LaterSibling", *back, 520, 500, 100, 100);

  // The point lies in all four images. Low leads because its canvas has sorting order 5 against 0.
  // Within Back the order is the reverse of drawing: LaterSibling is drawn after Panel and its
  // subtree, and Child is drawn over its parent Panel.
  EXPECT_THAT(HitNames({500, 500}), ElementsAre("Low", "LaterSibling", "Child", "Panel"));
  // Panel reaches from 300 to 700 on both axes, while Low ends at 600 and the two small images
  // earlier still, so only Panel is left here.
  EXPECT_THAT(HitNames({650, 650}), ElementsAre("Panel"));
  EXPECT_THAT(HitNames({10, 10}), IsEmpty());

  // Changes the order between two raycasts on the same scene: -1 is now below Back's 0, so Low
  // moves from first to last while the order inside Back stays as it was.
  front->GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_THAT(HitNames({500, 500}), ElementsAre("LaterSibling", "Child", "Panel", "Low"));
}

TEST_F(EventSystemTest, ANestedCanvasThatOverridesSortingDrawsInItsOwnOrder) {
  auto canvas = MakeCanvas();
  auto popup = MakeImage("Popup", *canvas, 500, 500);
  auto nested = popup->AddComponent<Canvas>();
  MakeImage("Later", *canvas, 500, 500);
  // While overrideSorting is off, the nested canvas keeps its place in the hierarchy, so the
  // sibling added after it lies in front.
  EXPECT_THAT(HitNames({500, 500}), ElementsAre("Later", "Popup"));
  // Popup comes to the front only through both settings together: the flag takes it out of the
  // parent's drawing order, and the 3 then ranks it above the canvas that holds Later.
  nested->overrideSorting = true;
  nested->sortingOrder = 3;
  EXPECT_THAT(HitNames({500, 500}), ElementsAre("Popup", "Later"));
}

TEST_F(EventSystemTest, WhatKeepsAGraphicFromBeingHit) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything and must reach
    // the scene through these three parameters.
    void (*change)(SceneObject& canvas, SceneObject& panel, SceneObject& image);
    bool hit;
  };
  const Case cases[] = {
      {"nothing", [](SceneObject&, SceneObject&, SceneObject&) {}, true},
      {"not a raycast target",
       [](SceneObject&, SceneObject&, SceneObject& image) { image.GetComponent<Image>()->SetRaycastTarget(false); },
       false},
      {"graphic disabled",
       [](SceneObject&, SceneObject&, SceneObject& image) { image.GetComponent<Image>()->SetEnabled(false); },
       false},
      {"object inactive", [](SceneObject&, SceneObject& panel, SceneObject&) { panel.SetActive(false); }, false},
      {"raycaster disabled",
       [](SceneObject& canvas, SceneObject&, SceneObject&) {
         canvas.GetComponent<GraphicRaycaster>()->SetEnabled(false);
       },
       false},
      {"a nearer raycaster disabled",
       [](SceneObject&, SceneObject& panel, SceneObject&) {
         // The raycaster nearest above the graphic decides. The one on the canvas is still enabled
         // here, yet the image is not hit; the next case turns this round.
         panel.AddComponent<GraphicRaycaster>()->SetEnabled(false);
       },
       false},
      {"a nearer raycaster enabled under a disabled one",
       [](SceneObject& canvas, SceneObject& panel, SceneObject&) {
         canvas.GetComponent<GraphicRaycaster>()->SetEnabled(false);
         panel.AddComponent<GraphicRaycaster>();
       },
       true},
      {"group not blocking",
       [](SceneObject&, SceneObject& panel, SceneObject&) {
         panel.AddComponent<CanvasGroup>()->blocksRaycasts = false;
       },
       false},
      {"group not blocking, but a nearer one ignores it",
       [](SceneObject&, SceneObject& panel, SceneObject& image) {
         panel.AddComponent<CanvasGroup>()->blocksRaycasts = false;
         // The group on the image itself stops the search for groups further up, so the panel's
         // blocksRaycasts = false no longer reaches the image.
         image.AddComponent<CanvasGroup>()->ignoreParentGroups = true;
       },
       true},
      {"group not blocking, but disabled",
       [](SceneObject&, SceneObject& panel, SceneObject&) {
         // A disabled group counts as absent, so its blocksRaycasts = false has no effect.
         auto group = panel.AddComponent<CanvasGroup>();
         group->blocksRaycasts = false;
         group->SetEnabled(false);
       },
       true},
      {"group with alpha 0 still blocks",
       [](SceneObject&, SceneObject& panel, SceneObject&) { panel.AddComponent<CanvasGroup>()->alpha = 0; },
       true},
      {"a filter above says no",
       [](SceneObject&, SceneObject& panel, SceneObject&) { panel.AddComponent<LeftOf>()->edge = 100; },
       false},
      {"a filter says yes", [](SceneObject&, SceneObject&, SceneObject& image) { image.AddComponent<LeftOf>()->edge = 900; },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = MakeCanvas();
    // The panel must not be a hit itself: a case counts as a miss only if HitNames is empty, so
    // the image has to be the only thing at this point that can be hit.
    auto panel = MakeBox("Panel", *canvas, 500, 500, 400, 400);
    auto image = MakeImage("Image", *panel, 500, 500);
    c.change(*canvas, *panel, *image);
    EXPECT_EQ(!HitNames({500, 500}).empty(), c.hit);
    // Each case builds its own canvas at the same place. Without removing the old one, its image
    // could still be hit in the next case and hide a miss.
    Object::DestroyImmediate(canvas.Get());
  }
}

TEST_F(EventSystemTest, OverlayCanvasesLieOverCameraCanvasesWhateverTheirOrder) {
  auto canvas = MakeCameraCanvas(true, 1920, 1080, {0, 0, -10});
  // Far above the overlay's -5, so that the overlay can come first only because of its kind and
  // not because of its number.
  canvas->sortingOrder = 100;
  const Camera* camera = canvas->worldCamera.Get();
  SceneObject& world = canvas->sceneObject();
  auto full = SceneObject::Create("Full", TransformKind::Rect);
  full->transform().SetParent(&world.transform(), false);
  // Anchors at opposite corners with a size delta of zero stretch the image over the whole canvas,
  // so it lies under both points tested below.
  static_cast<RectTransform&>(full->transform()).SetAnchorMin({0, 0});
  static_cast<RectTransform&>(full->transform()).SetAnchorMax({1, 1});
  static_cast<RectTransform&>(full->transform()).SetSizeDelta({0, 0});
  full->AddComponent<Image>();
  auto overlay = MakeCanvas("Overlay", -5);
  MakeImage("Button", *overlay, 300, 300);

  EXPECT_THAT(HitNames({300, 300}), ElementsAre("Button", "Full"));
  EXPECT_THAT(HitNames({1000, 900}), ElementsAre("Full"));
  // HitNames gives only names, so the raw hits are needed to see that a hit on a camera canvas
  // carries the camera it was made with.
  const auto hits = EventSystem::RaycastAll({1000, 900});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].eventCamera, camera);
}

// A tutorial overlay over everything that lets presses through to one target only.
class OnlyThrough : public Component, public RaycastFilter {
 public:
  Ref<RectTransform> target;
  bool IsRaycastLocationValid(Vector2 point, const Camera* camera) const override {
    // The answer is the inverse of what the name suggests at first sight: true means the overlay
    // takes the hit, false lets the ray pass to what lies below. The test for an empty target
    // comes first, so the reference is not followed while nothing is set, and the overlay then
    // takes every point.
    return !target || !RectTransformUtility::RectangleContainsScreenPoint(*target, point, camera);
  }
};

TEST_F(EventSystemTest, AnOverlayFilterLetsPressesReachOnlyItsTarget) {
  auto canvas = MakeCanvas();
  auto play = MakeImage("Play", *canvas, 500, 500, 200, 80)->AddComponent<Button>();
  auto quit = MakeImage("Quit", *canvas, 500, 300, 200, 80)->AddComponent<Button>();
  auto top = MakeCanvas("Guide", 10);
  auto overlay = SceneObject::Create("Overlay", TransformKind::Rect);
  auto& cover = static_cast<RectTransform&>(overlay->transform());
  cover.SetParent(&top->transform(), false);
  cover.SetAnchorMin({0, 0});
  cover.SetAnchorMax({1, 1});
  cover.SetSizeDelta({0, 0});
  // The filter only judges hits on a graphic. Without this image the overlay would have nothing to
  // hit and would block no press.
  overlay->AddComponent<Image>();
  auto filter = overlay->AddComponent<OnlyThrough>();
  std::vector<std::string> clicks;
  play->onClick.Add([&] { clicks.push_back("Play"); });
  quit->onClick.Add([&] { clicks.push_back("Quit"); });

  InputDriver::Click("Play");  // no target: the overlay takes everything
  Drive();
  EXPECT_THAT(clicks, IsEmpty());
  // Play is 200 by 80 around (500, 500), so the hole spans x 400 to 600 and y 460 to 540. Quit at
  // y 300 and the click at x 601 both fall outside it and stay with the overlay.
  filter->target = play->sceneObject().GetComponent<RectTransform>();
  InputDriver::Click("Play");
  InputDriver::Click("Quit");
  InputDriver::Click({601, 500});  // just outside the target
  Drive();
  EXPECT_THAT(clicks, ElementsAre("Play"));
  EXPECT_THAT(HitNames({601, 500}), ElementsAre("Overlay"));
  EXPECT_THAT(HitNames({500, 500}), ElementsAre("Play"));
}

TEST_F(EventSystemTest, PressReleaseAndClickReachTheFirstHandlersUpTheHierarchy) {
  auto canvas = MakeCanvas();
  auto panel = MakeImage("Panel", *canvas, 500, 500, 400, 400);
  panel->AddComponent<PointerLog>(log);
  auto label = MakeImage("Label", *panel, 500, 500);  // no handlers of its own

  InputDriver::Click({500, 500});
  Drive();
  // The label lies on top but handles nothing, so each event climbs to Panel. Exit comes without
  // any move, because the pointer is over nothing once the press has ended.
  EXPECT_THAT(log, ElementsAre("Panel.Enter", "Panel.Down", "Panel.Up", "Panel.Click", "Panel.Exit"));
  (void)label;
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOverTheObjectThatWasPressed) {
  auto canvas = MakeCanvas();
  MakeImage("A", *canvas, 200, 200)->AddComponent<PointerLog>(log);
  MakeImage("B", *canvas, 800, 200)->AddComponent<PointerLog>(log);
  // The move from A to B is 600 pixels, which would otherwise start a drag and add drag events to
  // the log.
  EventSystem::SetPixelDragThreshold(10000);  // no drag begins

  InputDriver::Press({200, 200});
  InputDriver::MoveTo({800, 200});
  InputDriver::Release();
  Drive();
  // Up goes to A, the object that was pressed, although the pointer is over B by then. Neither
  // gets a Click, since press and release were over different objects.
  EXPECT_THAT(log, ElementsAre("A.Enter", "A.Down", "A.Exit", "B.Enter", "A.Up", "B.Exit"));
}

TEST_F(EventSystemTest, ClickTimeAndCountFollowQuickPressesOnTheSameObject) {
  auto canvas = MakeCanvas();
  auto target = MakeImage("Target", *canvas, 500, 500)->AddComponent<PointerLog>(log);
  MakeImage("Other", *canvas, 900, 500)->AddComponent<PointerLog>(log);
  struct Step {
    // A click at this point follows waitFrames idle frames and should bring clickCount. The pauses
    // of 10 frames carry the series on to 2 and 3, and the pause of 30 starts it again at 1.
    Vector2 point;
    int waitFrames;
    int clickCount;
  };
  // 60 frames a second: 10 frames are 0.167 s, 30 frames 0.5 s.
  const Step steps[] = {{{500, 500}, 0, 1}, {{500, 500}, 10, 2}, {{500, 500}, 10, 3},
                        {{500, 500}, 30, 1}, {{900, 500}, 0, 1}, {{500, 500}, 0, 1}};
  for (const auto& step : steps) {
    InputDriver::Wait(step.waitFrames);
    Drive();
    // Must be read before the click is driven: the press is handled in the next frame, one
    // sixtieth of a second after the current time.
    const float pressTime = Time::UnscaledTime() + 1.0f / 60.0f;
    InputDriver::Click(step.point);
    Drive();
    // Only Target's record is checked. The press on Other is there to break the series: the last
    // click on Target follows without a wait and still counts as 1.
    if (step.point.x == 500) {
      EXPECT_EQ(target->last.clickCount, step.clickCount);
      EXPECT_NEAR(target->last.clickTime, pressTime, 1e-4);
      EXPECT_EQ(target->last.position, step.point);
    }
  }
}

TEST_F(EventSystemTest, ADragBeginsPastTheThresholdAndStopsTheClick) {
  auto canvas = MakeCanvas();
  auto area = MakeImage("Area", *canvas, 500, 500, 600, 600)->AddComponent<PointerLog>(log);
  InputDriver::Press({500, 500});
  InputDriver::MoveTo({505, 500});  // under the 10-pixel threshold
  InputDriver::MoveTo({530, 500});
  Drive();
  EXPECT_THAT(log, ElementsAre("Area.Enter", "Area.Down", "Area.BeginDrag", "Area.Drag"));
  // The delta is measured from the previous pointer position, 505 to 530, and not from the press,
  // which would give 30. The small first move leaves no event in the log.
  EXPECT_EQ(area->last.delta, Vector2(25, 0));
  EXPECT_EQ(area->last.pressPosition, Vector2(500, 500));
  EXPECT_TRUE(area->last.dragging);
  log.clear();
  InputDriver::MoveTo({560, 520});
  InputDriver::Release();
  Drive();
  // Press and drag went to the same object: the click still counts there.
  EXPECT_THAT(log, ElementsAre("Area.Drag", "Area.Up", "Area.Click", "Area.EndDrag", "Area.Exit"));
  EXPECT_EQ(area->last.position, Vector2(560, 520));
}

TEST_F(EventSystemTest, DraggingAParentReleasesThePressedChildWithoutAClick) {
  auto canvas = MakeCanvas();
  auto list = MakeImage("List", *canvas, 500, 500, 600, 600);
  // Handles drags but no presses, so that the press goes to the button and the drag to its parent.
  class DragOnly : public Component, public DragHandler {
   public:
    int drags = 0;
    void OnDrag(PointerEvent&) override { ++drags; }
  };
  auto dragger = list->AddComponent<DragOnly>();
  auto button = MakeImage("Button", *list, 500, 500)->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  InputDriver::Drag({500, 500}, {500, 560}, 3);
  Drive();
  // Press and drag belong to different objects here, so the button is released as soon as the drag
  // takes over and the later release brings no click.
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(dragger->drags, 3);
  EXPECT_FALSE(button->IsPointerDown());
  // A plain click afterwards shows that the cancelled press left nothing behind that would swallow
  // the next one.
  InputDriver::Click({500, 500});
  Drive();
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, TheMouseHoversWhileATouchIsThereOnlyWhilePressed) {
  auto canvas = MakeCanvas();
  MakeImage("A", *canvas, 200, 200)->AddComponent<PointerLog>(log);
  Input::SetPointerKind(PointerKind::Mouse);
  InputDriver::MoveTo({200, 200});
  InputDriver::MoveTo({210, 200});
  Drive();
  // The second move stays inside A, so it must not bring a second Enter.
  EXPECT_THAT(log, ElementsAre("A.Enter"));
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
  EXPECT_TRUE(EventSystem::IsPointerOverGameObject(-1));
  InputDriver::MoveTo({900, 900});
  Drive();
  EXPECT_THAT(log, ElementsAre("A.Enter", "A.Exit"));
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject());

  log.clear();
  Input::SetPointerKind(PointerKind::Touch);
  InputDriver::MoveTo({200, 200});  // a touch that is not down is nowhere
  Drive();
  EXPECT_THAT(log, IsEmpty());
  EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

TEST_F(EventSystemTest, EnterAndExitStopAtTheCommonParent) {
  auto canvas = MakeCanvas();
  auto panel = MakeImage("Panel", *canvas, 500, 500, 800, 400);
  panel->AddComponent<PointerLog>(log);
  MakeImage("Left", *panel, 300, 500)->AddComponent<PointerLog>(log);
  MakeImage("Right", *panel, 700, 500)->AddComponent<PointerLog>(log);
  Input::SetPointerKind(PointerKind::Mouse);
  InputDriver::MoveTo({300, 500});
  InputDriver::MoveTo({700, 500});
  InputDriver::MoveTo({500, 500});
  Drive();
  // Enter runs from the child up to the parent. Going from Left to Right, and then onto the bare
  // panel, the pointer stays within Panel, so Panel gets no Exit and no second Enter. The mouse
  // still hovers at the end, so no closing Exit follows either.
  EXPECT_THAT(log, ElementsAre("Left.Enter", "Panel.Enter", "Left.Exit", "Right.Enter", "Right.Exit"));
}

TEST_F(EventSystemTest, TheScrollWheelGoesToTheFirstScrollHandlerUnderThePointer) {
  auto canvas = MakeCanvas();
  auto list = MakeImage("List", *canvas, 500, 500, 400, 400)->AddComponent<PointerLog>(log);
  // Covers List at the pointer but has no scroll handler, so the event has to climb to its parent.
  MakeImage("Row", list->sceneObject(), 500, 500);
  InputDriver::Scroll({500, 500}, {0, 2});
  Drive();
  EXPECT_THAT(log, ElementsAre("List.Scroll"));
  EXPECT_EQ(list->last.scrollDelta, Vector2(0, 2));
}

TEST_F(EventSystemTest, IsPointerOverGameObjectInTheFrameOfThePress) {
  class TapCheck : public Component {
   public:
    std::vector<std::string>* log = nullptr;
   protected:
    void Update() override {
      // Asks in the very frame the button goes down, so the event system must already know what is
      // under the new press when Update runs. An answer from the frame before would be wrong for
      // both clicks.
      if (Input::GetMouseButtonDown(0)) log->push_back(EventSystem::IsPointerOverGameObject() ? "ui" : "field");
    }
  };
  auto canvas = MakeCanvas();
  MakeImage("Button", *canvas, 100, 100);
  // The log pointer is null until this assignment. That is early enough, because no frame runs
  // before Drive.
  SceneObject::Create("Driver")->AddComponent<TapCheck>()->log = &log;
  InputDriver::Click({100, 100});
  InputDriver::Click({1000, 800});
  Drive();
  EXPECT_THAT(log, ElementsAre("ui", "field"));
}

TEST_F(EventSystemTest, APressSelectsTheWidgetAndAPressElsewhereClearsTheSelection) {
  auto canvas = MakeCanvas();
  auto button = MakeImage("Button", *canvas, 100, 100)->AddComponent<Button>();
  // An image with no widget on it: the press hits something, yet nothing that can be selected, and
  // so clears the selection.
  MakeImage("Backdrop", *canvas, 1000, 800);
  InputDriver::Click({100, 100});
  Drive();
  EXPECT_EQ(EventSystem::CurrentSelectedGameObject(), Ref<SceneObject>(&button->sceneObject()));
  EXPECT_TRUE(button->HasSelection());
  InputDriver::Click({1000, 800});
  Drive();
  EXPECT_FALSE(EventSystem::CurrentSelectedGameObject());
  EXPECT_FALSE(button->HasSelection());
}

TEST_F(EventSystemTest, AFailingHandlerIsReportedAndTheOthersStillHear) {
  class Throws : public Component, public PointerDownHandler {
   public:
    void OnPointerDown(PointerEvent&) override { throw std::runtime_error("boom"); }
  };
  auto canvas = MakeCanvas();
  auto target = MakeImage("Target", *canvas, 100, 100);
  target->AddComponent<Throws>();
  target->AddComponent<PointerLog>(log);
  InputDriver::Click({100, 100});
  Drive();
  // Throws sits before the log on the same object. Down still arrives, and Up and Click follow as
  // if nothing had failed.
  EXPECT_THAT(log, ElementsAre("Target.Enter", "Target.Down", "Target.Up", "Target.Click", "Target.Exit"));
  EXPECT_THAT(ConsoleTexts(), ElementsAre("OnPointerDown of 'Target' failed: boom"));
}

// Notes the events it hears, and destroys its object at once from one chosen event.
class Vanish : public Component,
               public PointerEnterHandler,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler,
               public BeginDragHandler {
 public:
  // The text must equal one of the names passed to Heard, such as "Up"; with any other text the
  // object is never destroyed.
  Vanish(std::vector<std::string>& log, std::string when) : log_(&log), when_(std::move(when)) {}
  void OnPointerEnter(PointerEvent&) override { Heard("Enter"); }
  void OnPointerDown(PointerEvent&) override { Heard("Down"); }
  void OnPointerUp(PointerEvent&) override { Heard("Up"); }
  void OnPointerClick(PointerEvent&) override { Heard("Click"); }
  void OnBeginDrag(PointerEvent&) override { Heard("BeginDrag"); }

 private:
  void Heard(const std::string& what) {
    // Written before the object is destroyed, so the event that triggers the destruction is in the
    // log too.
    log_->push_back(Name() + "." + what);
    if (when_ == what) Object::DestroyImmediate(&sceneObject());
  }
  std::vector<std::string>* log_;
  std::string when_;
};

TEST_F(EventSystemTest, AHandlerThatDestroysItsObjectEndsThatObjectsEventsAfterTheFrame) {
  struct Case {
    const char* when;
    std::vector<std::string> heard;
  };
  // The object goes at the end of that frame (its handler is running code of it); from the
  // next frame on the pointer reaches its parent.
  const std::vector<Case> cases = {
      {"Enter", {"Target.Enter", "Panel.Enter", "Target.Down", "Panel.Exit", "Panel.Enter", "Panel.Exit"}},
      {"Down", {"Target.Enter", "Panel.Enter", "Target.Down", "Panel.Exit", "Panel.Enter", "Panel.Exit"}},
      {"BeginDrag", {"Target.Enter", "Panel.Enter", "Target.Down", "Target.BeginDrag", "Panel.Exit"}},
      {"Up", {"Target.Enter", "Panel.Enter", "Target.Down", "Target.BeginDrag", "Target.Up", "Target.Click",
              "Panel.Exit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // The log belongs to the fixture and would otherwise carry the events of the case before into
    // this one.
    log.clear();
    auto canvas = MakeCanvas();
    auto panel = MakeImage("Panel", *canvas, 100, 100, 300, 300);
    panel->AddComponent<PointerLog>(log);
    MakeImage("Target", *panel, 100, 100)->AddComponent<Vanish>(log, c.when);
    InputDriver::Press({100, 100});
    // The move is 50 pixels, enough to begin a drag, but stays inside Panel, which reaches to 250.
    // Panel is therefore what the pointer finds once Target is gone.
    InputDriver::MoveTo({100, 150});
    InputDriver::Release();
    Drive();
    // Vanish has no exit handler, so Target never logs an Exit. With "Down", the target is gone by
    // the move, and Panel is left and entered anew; it gets no Up or Click, since the press was
    // not its own. With "BeginDrag", the target is gone by the release, so no Up is heard. With
    // "Up", the Click still comes, as it belongs to the same frame.
    EXPECT_EQ(log, c.heard);
    // Events meant for an object that has gone must be dropped silently, without an error in the
    // console.
    EXPECT_THAT(ConsoleTexts(), IsEmpty());
    Object::DestroyImmediate(canvas.Get());
  }
}

}  // namespace
}  // namespace Engine::Testing
