// Scroll views: the normalized position against the content's place, dragging and the wheel
// within bounds, and the notices of a changed position.
#include <gmock/gmock.h>

#include "engine/scroll_rect.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

class ScrollRectTest : public UiTest {
 protected:
  // A 400 × 300 view centred on (500, 500) over a 1000 × 900 content, left and top aligned.
  ScrollRectTest() {
    canvas = MakeCanvas();
    auto view = MakeImage("View", *canvas, 500, 500, 400, 300);
    scroll = view->AddComponent<ScrollRect>();
    auto contentObject = MakeBox("Content", *view, 0, 0, 1000, 900);
    content = contentObject->GetComponent<RectTransform>();
    content->SetPivot({0, 1});
    content->SetPosition({300, 650, 0});
    scroll->content = content;
    scroll->movementType = MovementType::Clamped;
    scroll->onValueChanged.Add([this](Vector2 position) { positions.push_back(position); });
    Step();
  }
  Ref<SceneObject> canvas;
  Ref<ScrollRect> scroll;
  Ref<RectTransform> content;
  std::vector<Vector2> positions;
};

TEST_F(ScrollRectTest, TheNormalizedPositionSaysWhichPartOfTheContentIsInView) {
  EXPECT_EQ(scroll->NormalizedPosition(), Vector2(0, 1)) << "left and top edges in view";
  struct Case {
    Vector2 set;
    Vector3 contentTopLeft;
  };
  const Case cases[] = {{{1, 0}, {-300, 1250, 0}}, {{0.5f, 0.5f}, {0, 950, 0}}, {{0, 1}, {300, 650, 0}}};
  for (const auto& c : cases) {
    scroll->SetNormalizedPosition(c.set);
    EXPECT_EQ(content->Position(), c.contentTopLeft);
    EXPECT_EQ(scroll->NormalizedPosition(), c.set);
  }
  EXPECT_THAT(positions, ElementsAre(Vector2(1, 0), Vector2(0.5f, 0.5f), Vector2(0, 1)));
}

TEST_F(ScrollRectTest, ContentNoLargerThanTheViewStaysPut) {
  content->SetSizeDelta({200, 900});
  scroll->SetHorizontalNormalizedPosition(0.7f);
  EXPECT_EQ(content->Position().x, 300);
  EXPECT_EQ(scroll->HorizontalNormalizedPosition(), 0);
}

// The content follows the pointer from where the drag began, 10 pixels past the press.
TEST_F(ScrollRectTest, DraggingMovesTheContentWithThePointerWithinBounds) {
  struct Case {
    bool vertical;
    Vector2 beyondThreshold;
    Vector2 to;
    Vector3 contentTopLeft;
  };
  const Case cases[] = {
      {true, {500, 512}, {400, 572}, {200, 710, 0}},
      {true, {500, 512}, {-300, 1112}, {-300, 1250, 0}},  // held at the right and bottom edges
      {false, {512, 500}, {562, 700}, {-250, 1250, 0}},
  };
  for (const auto& c : cases) {
    scroll->vertical = c.vertical;
    InputDriver::Press({500, 500});
    InputDriver::MoveTo(c.beyondThreshold);
    InputDriver::MoveTo(c.to);
    InputDriver::Release();
    Drive();
    EXPECT_EQ(content->Position(), c.contentTopLeft);
    EXPECT_FALSE(scroll->IsDragging());
  }
  EXPECT_EQ(scroll->Velocity(), Vector2(0, 0)) << "no inertia headless";
}

TEST_F(ScrollRectTest, TheWheelScrollsTheAxisThereIs) {
  scroll->horizontal = false;
  scroll->scrollSensitivity = 10;
  InputDriver::Scroll({500, 500}, {0, -3});  // the wheel turned down: the content moves up
  Drive();
  EXPECT_EQ(content->Position(), Vector3(300, 680, 0));
  InputDriver::Scroll({500, 500}, {2, 0});  // a sideways wheel scrolls the only axis
  Drive();
  EXPECT_EQ(content->Position(), Vector3(300, 700, 0));
  InputDriver::Scroll({500, 500}, {0, 50});
  Drive();
  EXPECT_EQ(content->Position(), Vector3(300, 650, 0));
}

TEST_F(ScrollRectTest, ContentMovedByOtherCodeIsNoticedAfterTheUpdates) {
  content->SetPosition({100, 650, 0});
  EXPECT_TRUE(positions.empty());
  Step();
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_FLOAT_EQ(positions[0].x, 200.0f / 600.0f);
  scroll->SetVelocity({5, 5});
  scroll->StopMovement();
  EXPECT_EQ(scroll->Velocity(), Vector2(0, 0));
}

}  // namespace
}  // namespace Engine::Testing
