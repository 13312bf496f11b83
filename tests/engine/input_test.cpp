// The simulated pointer: queued changes applied one per frame, what Input reports in each
// frame, and the driver's gestures aimed at screen points or at widgets by path.
#include <gmock/gmock.h>

#include <stdexcept>

#include "engine/button.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Writes what Input reports during Update.
class InputProbe : public Component {
 public:
  // Borrowed from the fixture. It has to be set before the first frame, because Update writes
  // through it.
  std::vector<std::string>* log = nullptr;

 protected:
  void Update() override {
    std::string line;
    if (Input::GetMouseButtonDown(0)) line += "down ";
    if (Input::GetMouseButton(0)) line += "held ";
    if (Input::GetMouseButtonUp(0)) line += "up ";
    line += std::to_string(Input::TouchCount());
    // GetTouch throws when there is no such touch, so the count is asked first.
    if (Input::TouchCount() > 0) {
      const Touch touch = Input::GetTouch(0);
      line += " phase " + std::to_string(static_cast<int>(touch.phase)) + " at " +
              Korvel::ToText(touch.position);
    }
    log->push_back(line);
  }
};

class InputTest : public UiTest {
 protected:
  InputTest() { SceneObject::Create("Probe")->AddComponent<InputProbe>()->log = &log; }
};

TEST_F(InputTest, EachQueuedChangeTakesOneFrame) {
  // Four changes: the press, two moves and the release. The moves split the distance of 20 evenly
  // and land at x 20 and 30.
  InputDriver::Drag({10, 10}, {30, 10}, 2);
  EXPECT_EQ(Input::PendingChanges(), 4u);
  EXPECT_EQ(InputDriver::Flush(), 4);
  // One frame more than the queue held: a lifted touch still counts in the frame of its release
  // and is gone in the next.
  Step();
  EXPECT_THAT(log, ElementsAre("down held 1 phase 0 at (10, 10)", "held 1 phase 1 at (20, 10)",
                               "held 1 phase 1 at (30, 10)", "up 1 phase 3 at (30, 10)", "0"));
  EXPECT_EQ(Input::MousePosition(), Vector3(30, 10, 0));
}

TEST_F(InputTest, TheMouseHasNoTouchesAndAReleaseWithoutAPressIsNothing) {
  Input::SetPointerKind(PointerKind::Mouse);
  InputDriver::Release();
  InputDriver::Click({5, 5});
  InputDriver::Flush();
  // The lone release still takes up a frame but reports nothing, hence the leading 0.
  EXPECT_THAT(log, ElementsAre("0", "down held 0", "up 0"));
  EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, TheDriverAimsAtTheCentreOfAWidgetFoundByPath) {
  auto canvas = MakeCanvas();
  auto panel = MakeBox("Panel", *canvas, 700, 300, 400, 400);
  auto button = MakeImage("Button", *panel, 650, 320, 80, 40)->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });

  // The panel is centred at (700, 300), so this is the button's own point on the screen and not an
  // offset from its parent.
  EXPECT_EQ(InputDriver::ScreenPointOf("Canvas/Panel/Button"), Vector2(650, 320));
  InputDriver::Click("Canvas/Panel/Button");
  InputDriver::Click("Button");
  InputDriver::Flush();
  EXPECT_EQ(clicks, 2);

  struct Case {
    const char* path;
    const char* error;
  };
  SceneObject::Create("Plain");
  const Case cases[] = {{"Canvas/Nope", "no active object at 'Canvas/Nope'"},
                        {"Plain", "'Plain' has no RectTransform"}};
  for (const auto& c : cases) {
    try {
      // The path is looked up when the gesture is asked for, so the error comes out of Click
      // itself and not out of a later frame.
      InputDriver::Click(c.path);
      ADD_FAILURE() << c.path;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  // An object under an inactive parent can't be found by path, although its own active flag is
  // still set.
  panel->SetActive(false);
  EXPECT_THROW(InputDriver::ScreenPointOf("Canvas/Panel/Button"), std::invalid_argument);
}

TEST_F(InputTest, FlushRefusesToRunInsideAFrame) {
  class FlushesInUpdate : public Component {
   protected:
    void Update() override { InputDriver::Flush(); }
  };
  SceneObject::Create("Bad")->AddComponent<FlushesInUpdate>();
  InputDriver::Wait();
  Step();
  EXPECT_THAT(ConsoleTexts(), ElementsAre("Update of 'Bad' failed: InputDriver::Flush cannot run inside a frame"));
}

TEST(InputWorldTest, ANewWorldStartsWithoutAPointerOrQueuedChanges) {
  {
    Runtime first;
    InputDriver::Press({1, 1});
    first.Step();
    // Still queued when the first runtime ends, with the button held down. The second runtime must
    // inherit neither.
    InputDriver::Release();
    EXPECT_TRUE(Input::GetMouseButton(0));
  }
  Runtime second;
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::PendingChanges(), 0u);
}

}  // namespace
}  // namespace Engine::Testing
