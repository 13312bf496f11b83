// Buttons and toggles as a player uses them: clicks through the event system, interactable
// flags combined with canvas groups, the state a viewer shows, and toggle groups.
#include <gmock/gmock.h>

#include "engine/button.h"
#include "engine/canvas_group.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives buttons and toggles with simulated pointer input and checks what they raise and which
// state they show. The tests build their own canvas, attach a handler that records notices in a
// local list or counter, queue presses and moves through InputDriver, and run frames with Drive or
// Step before checking, because queued input has no effect until frames run. Calls made directly
// on a control, such as SetIsOn or SetInteractable, are checked with no frame in between.
class SelectableTest : public UiTest {};

TEST_F(SelectableTest, AButtonClicksOnlyWhileUsable) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; a case gets at
    // the scene only through the two arguments.
    void (*change)(SceneObject& panel, Button& button);
    bool clicks;
  };
  const Case cases[] = {
      {"usable", [](SceneObject&, Button&) {}, true},
      {"not interactable", [](SceneObject&, Button& b) { b.SetInteractable(false); }, false},
      {"disabled", [](SceneObject&, Button& b) { b.SetEnabled(false); }, false},
      {"group not interactable",
       [](SceneObject& p, Button&) { p.AddComponent<CanvasGroup>()->interactable = false; }, false},
      {"group not interactable, a nearer one ignores it",
       [](SceneObject& p, Button& b) {
         p.AddComponent<CanvasGroup>()->interactable = false;
         // The button's own group cuts it off from the panel's group, so the panel's interactable
         // = false no longer reaches it.
         b.sceneObject().AddComponent<CanvasGroup>()->ignoreParentGroups = true;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto canvas = MakeCanvas();
    auto panel = MakeBox("Panel", *canvas, 500, 500, 400, 400);
    auto button = MakeImage("Button", *panel, 500, 500)->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    c.change(*panel, *button);
    InputDriver::Click({500, 500});
    Drive();
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    // Click() called from code obeys the same conditions as the pointer and returns whether it
    // clicked. It runs after the count is checked because a successful call raises onClick again.
    EXPECT_EQ(button->Click(), c.clicks);
    // Each case puts its button at the same place, so the canvas has to go before the next one is
    // built. The handler also refers to this iteration's clicks.
    Object::DestroyImmediate(canvas.Get());
  }
}

TEST_F(SelectableTest, TheSelectionStateFollowsThePointer) {
  auto canvas = MakeCanvas();
  auto button = MakeImage("Button", *canvas, 500, 500)->AddComponent<Button>();
  Input::SetPointerKind(PointerKind::Mouse);
  std::vector<SelectionState> states;
  InputDriver::MoveTo({500, 500});
  InputDriver::Press({500, 500});
  InputDriver::MoveTo({900, 900});
  InputDriver::Release();
  // One Step handles one queued change, so the four inputs give four states: over, pressed, moved
  // off, released. The press selected the button, and releasing elsewhere leaves it selected.
  while (Input::PendingChanges() > 0) {
    Step();
    states.push_back(button->CurrentSelectionState());
  }
  EXPECT_THAT(states, ElementsAre(SelectionState::Highlighted, SelectionState::Pressed,
                                  SelectionState::Selected, SelectionState::Selected));
  button->SetInteractable(false);
  EXPECT_EQ(button->CurrentSelectionState(), SelectionState::Disabled);
}

TEST_F(SelectableTest, AClickFlipsAToggleAndRaisesItsNewValue) {
  auto canvas = MakeCanvas();
  auto toggle = MakeImage("Toggle", *canvas, 500, 500)->AddComponent<Toggle>();
  std::vector<bool> values;
  toggle->onValueChanged.Add([&](bool on) { values.push_back(on); });
  InputDriver::Click("Toggle");
  InputDriver::Click("Toggle");
  Drive();
  // Two clicks took the toggle from on to off and back, so this sets the value it already has and
  // raises nothing; the next call changes the value silently.
  toggle->SetIsOn(true);
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_THAT(values, ElementsAre(false, true));
  EXPECT_FALSE(toggle->IsOn());
}

TEST_F(SelectableTest, AToggleGroupKeepsOneOn) {
  auto canvas = MakeCanvas();
  auto group = canvas->AddComponent<ToggleGroup>();
  std::vector<Ref<Toggle>> toggles;
  std::vector<std::string> changes;
  for (int i = 0; i < 3; ++i) {
    auto toggle = MakeImage("T" + std::to_string(i), *canvas, 200.0f + 300.0f * i, 500)->AddComponent<Toggle>();
    // T0 is turned on before the toggle joins the group and before the handler is added, so the
    // set-up leaves nothing in changes.
    toggle->SetIsOnWithoutNotify(i == 0);
    toggle->SetGroup(group);
    toggle->onValueChanged.Add([&changes, i](bool on) { changes.push_back("T" + std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(toggle);
  }
  InputDriver::Click("T2");
  Drive();
  // The toggle that gives way raises its notice before the one that was clicked.
  EXPECT_THAT(changes, ElementsAre("T0-", "T2+"));
  changes.clear();
  InputDriver::Click("T2");  // the one that is on stays on
  Drive();
  EXPECT_THAT(changes, IsEmpty());
  EXPECT_TRUE(toggles[2]->IsOn());

  group->allowSwitchOff = true;
  InputDriver::Click("T2");
  Drive();
  EXPECT_THAT(changes, ElementsAre("T2-"));
  EXPECT_FALSE(group->AnyTogglesOn());

  toggles[1]->SetIsOn(true);
  // An empty reference takes the toggle out of the group while it is on, so turning T0 on no
  // longer switches it off and the group doesn't list it.
  toggles[1]->SetGroup({});
  toggles[0]->SetIsOn(true);
  EXPECT_TRUE(toggles[1]->IsOn()) << "a toggle that left its group is on its own";
  EXPECT_EQ(group->ActiveToggles(), std::vector<Ref<Toggle>>{toggles[0]});
}

}  // namespace
}  // namespace Engine::Testing
