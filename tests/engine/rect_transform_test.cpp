// UI rectangles: children that follow their anchors when the parent changes, and screen
// points: overlay canvases cover the screen in pixels, camera canvases sit in front of their
// camera, and a point converts the same way both ways.
#include <gmock/gmock.h>

#include "engine/camera.h"
#include "engine/rect_transform_utility.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

// Lays out rectangles under overlay and camera canvases and checks their places in the world and
// on the screen. Changing a parent's size, pivot or screen has to move whatever is anchored below
// it, although the children's own values stay as they were set. Screen points are converted to
// local ones by way of the canvas's camera, with a null camera for overlay canvases, where a pixel
// is a world unit. Tests that change the screen size set it back to 1920 × 1080 at their end.
class RectTransformTest : public UiTest {};

// The cast is not checked, so the object must have been created with a rectangle transform.
RectTransform& RectOf(SceneObject& object) { return static_cast<RectTransform&>(object.transform()); }

TEST_F(RectTransformTest, RectanglesBelowAChangedOneKeepTheirAnchoredPlaces) {
  auto canvas = MakeCanvas();
  auto panel = MakeBox("Panel", *canvas, 960, 540, 400, 300);
  auto header = SceneObject::Create("Header", TransformKind::Rect);
  auto& rect = RectOf(*header);
  rect.SetParent(&panel->transform(), false);
  // The anchors span the panel's top edge, so the header's width follows the panel's: a size delta
  // of -20 means 20 less than the panel, here 400 - 20 = 380. Its height is simply 40.
  rect.SetAnchorMin({0, 1});
  rect.SetAnchorMax({1, 1});
  rect.SetPivot({0.5f, 1});
  rect.SetSizeDelta({-20, 40});
  rect.SetAnchoredPosition({0, -10});
  auto title = SceneObject::Create("Title", TransformKind::Rect);
  RectOf(*title).SetParent(&rect, false);
  RectOf(*title).SetAnchorMin({0, 0.5f});
  RectOf(*title).SetAnchorMax({0, 0.5f});
  RectOf(*title).SetAnchoredPosition({30, 0});

  struct Case {
    const char* change;
    void (*apply)(RectTransform& panel);
    float headerTop;   // world y of the header's top edge
    float titleLeft;   // world x of the title's anchor: the header's left edge + 30
  };
  // The changes add up from row to row. At first the panel's top is 540 + 150 = 690, which puts
  // the header's top at 680; its left edge is 960 - 190 = 770, which puts the title at 800. With a
  // height of 500 the panel's top is 790. With a width of 600 the header's left edge is 670. With
  // the pivot at the bottom the panel rises from 540 to 1040.
  const Case cases[] = {
      {"as built", [](RectTransform&) {}, 680, 800},
      {"taller", [](RectTransform& p) { p.SetSizeDelta({400, 500}); }, 780, 800},
      {"wider", [](RectTransform& p) { p.SetSizeWithCurrentAnchors(0, 600); }, 780, 700},
      {"pivot at the bottom", [](RectTransform& p) { p.SetPivot({0.5f, 0}); }, 1030, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply(RectOf(*panel));
    // Corner 1 is a top corner, so its y is the header's top edge.
    EXPECT_FLOAT_EQ(rect.GetWorldCorners()[1].y, c.headerTop);
    EXPECT_FLOAT_EQ(title->transform().Position().x, c.titleLeft);
    // The panel's changes must show up in the world position only, never in the header's anchored
    // one.
    EXPECT_EQ(rect.AnchoredPosition(), Vector2(0, -10));
  }
  // The screen growing moves what is anchored to the canvas's top right along with it.
  auto corner = SceneObject::Create("Corner", TransformKind::Rect);
  RectOf(*corner).SetParent(&canvas->transform(), false);
  RectOf(*corner).SetAnchorMin({1, 1});
  RectOf(*corner).SetAnchorMax({1, 1});
  RectOf(*corner).SetAnchoredPosition({-50, -50});
  Screen::SetResolution(2560, 1440);
  // The canvas's top right corner is now at (2560, 1440), and the offset of -50 on both axes gives
  // (2510, 1390).
  EXPECT_EQ(corner->transform().Position(), Vector3(2510, 1390, 0));
  Screen::SetResolution(1920, 1080);
}

TEST_F(RectTransformTest, AnOverlayCanvasCoversTheScreenAndFollowsItsSize) {
  auto canvas = MakeCanvas();
  // The rectangle is measured from its pivot in the middle, so it begins at minus half the
  // screen's size.
  EXPECT_EQ(RectOf(*canvas).GetRect(), (Rect{-960, -540, 1920, 1080}));
  EXPECT_EQ(canvas->transform().Position(), Vector3(960, 540, 0));
  Screen::SetResolution(800, 600);
  EXPECT_EQ(RectOf(*canvas).GetRect(), (Rect{-400, -300, 800, 600}));
  Screen::SetResolution(1920, 1080);
}

TEST_F(RectTransformTest, ScreenPointsToLocalPointsAndContainment) {
  auto canvas = MakeCanvas();
  auto box = MakeBox("Box", *canvas, 300, 200, 100, 50);
  auto& rect = RectOf(*box);
  struct Case {
    Vector2 screen;
    Vector2 local;
    bool inside;
  };
  // The box covers x from 250 to 350 and y from 175 to 225. Points exactly on an edge or corner
  // count as inside, and one pixel further is outside. The local point is given even when it lies
  // outside.
  const Case cases[] = {{{300, 200}, {0, 0}, true},   {{350, 225}, {50, 25}, true},
                        {{351, 200}, {51, 0}, false}, {{250, 175}, {-50, -25}, true},
                        {{300, 174}, {0, -26}, false}};
  for (const auto& c : cases) {
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, c.screen, nullptr, local));
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(rect, c.screen, nullptr), c.inside);
  }
  box->transform().SetLocalScale({2, 2, 1});
  // Scaling doubles the half width to 100, so the box now reaches from x = 200 to 400, while its
  // centre stays in place.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rect, {399, 200}, nullptr));
  EXPECT_EQ(RectTransformUtility::CenterOnScreen(rect), Vector2(300, 200));
}

TEST_F(RectTransformTest, ACameraCanvasMapsTheCamerasPixelsOntoItsRectangle) {
  for (const bool orthographic : {true, false}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    auto canvas = MakeCameraCanvas(orthographic, 1280, 720, {5, 2, -30}, 50);
    const Camera* camera = canvas->worldCamera.Get();
    SceneObject* object = &canvas->sceneObject();
    // The canvas is placed in front of its camera here, before its size and its children's
    // positions are read.
    canvas->UpdatePlacement();
    EXPECT_EQ(RectOf(*object).GetRect().Size(), Vector2(1280, 720));
    EXPECT_EQ(canvas->EventCamera(), camera);

    auto box = SceneObject::Create("Box", TransformKind::Rect);
    box->transform().SetParent(&object->transform(), false);
    RectOf(*box).SetSizeDelta({100, 100});
    RectOf(*box).SetAnchoredPosition({-200, 100});  // 200 px left of and 100 px above the centre
    const Vector2 centre = RectTransformUtility::CenterOnScreen(RectOf(*box));
    // The middle of the 1280 × 720 view is (640, 360); 200 left and 100 up from there is (440,
    // 460). The point (470, 440) used below is therefore (30, -20) from the box's centre.
    EXPECT_NEAR(centre.x, 440, 0.05);
    EXPECT_NEAR(centre.y, 460, 0.05);
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(RectOf(*box), {470, 440}, camera, local));
    EXPECT_NEAR(local.x, 30, 0.05);
    EXPECT_NEAR(local.y, -20, 0.05);
    // The camera and canvas are removed at once, so the perspective pass starts without those of
    // the orthographic one. The raw camera pointer must not be used after this.
    Object::DestroyImmediate(&camera->sceneObject());
    Object::DestroyImmediate(object);
  }
}

TEST_F(RectTransformTest, ARayAlongTheRectanglesPlaneMeetsItNowhere) {
  auto canvas = MakeCanvas();
  auto box = MakeBox("Box", *canvas, 300, 200, 100, 50);
  // The quarter turn puts the box edge-on to the view, so the ray through the pixel runs along the
  // plane. There is no single meeting point, even at the box's own centre, and both calls answer
  // false.
  box->transform().SetLocalEulerAngles({0, 90, 0});
  Vector3 world;
  EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(RectOf(*box), {300, 200}, nullptr, world));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(RectOf(*box), {300, 200}, nullptr));
}

}  // namespace
}  // namespace Engine::Testing
