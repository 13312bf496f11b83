// The engine's UI as scripts see it: building a view, driving the simulated pointer and the
// keyboard, reading the event system, and the widgets' members, events and slots.
#include <gmock/gmock.h>

#include "engine/input_driver.h"
#include "engine/platform.h"
#include "engine/screen.h"
#include "lua/lua_runtime_fixture.h"

namespace Korvel::Testing {
namespace {

// Gives each test a ready view inside a Lua runtime. The setup script leaves canvas, play, clicks,
// field and edits as globals because later Run calls are separate chunks: they can read those
// names, while locals such as root and nameObject are gone.
class UiBindingsTest : public LuaRuntimeTest {
 protected:
  // The base fixture is set up first, since Run comes from it. The resolution is fixed before the
  // view is built, so positions such as (300, 300) are pixels on a known 1920 by 1080 screen.
  void SetUp() override {
    LuaRuntimeTest::SetUp();
    Engine::Screen::SetResolution(1920, 1080);
    // A view: an overlay canvas with a button, a dropdown and an input field.
    Run(R"(
      function Box(name, parent, x, y, w, h, kind)
        local go = Engine.SceneObject(name)
        local widget = kind and go:AddComponent(kind) or nil
        local rect = go:GetComponent(Engine.RectTransform) or go:AddComponent(Engine.RectTransform)
        rect.parent = parent
        rect.sizeDelta = Engine.Vector2(w, h)
        rect.position = Engine.Vector3(x, y, 0)
        return widget, go
      end
      canvasObject = Engine.SceneObject('Canvas')
      canvas = canvasObject:AddComponent(Engine.Canvas)
      canvasObject:AddComponent(Engine.GraphicRaycaster)
      local root = canvasObject:GetComponent(Engine.RectTransform)
      local _, playObject = Box('Play', root, 300, 300, 200, 80, Engine.Image)
      play = playObject:AddComponent(Engine.Button)
      clicks = 0
      play.onClick:Add(function() clicks = clicks + 1 end)
      local _, nameObject = Box('Name', root, 900, 300, 300, 60, Engine.Image)
      field = nameObject:AddComponent(Engine.InputField)
      field.characterLimit = 5
      edits = {}
      field.onEndEdit:Add(function(text) edits[#edits + 1] = text end)
    )");
  }
  // The resolution is static state that outlives the fixture, so it is put back here; the steps
  // run in the reverse order of SetUp.
  void TearDown() override {
    Engine::Screen::Reset();
    LuaRuntimeTest::TearDown();
  }
};

TEST_F(UiBindingsTest, ScriptsDriveThePointerAndReadTheEventSystem) {
  // Input is queued and takes effect on Flush, which returns 3 for the click and the press
  // together. The press is not yet released, so clicks is 1 while the mouse button still reads as
  // down. The button's rectangle is centred on (300, 300), so screen point (350, 310) becomes
  // local (50, 10). The field allows five characters, which cuts 'Ann-Marie' to 'Ann-M', and
  // Submit hands that cut text to onEndEdit.
  Run(R"(
    assert(Engine.Screen.width == 1920 and Engine.Screen.height == 1080)
    local at = Engine.InputDriver.ScreenPointOf('Canvas/Play')
    assert(at == Engine.Vector2(300, 300), tostring(at))
    Engine.InputDriver.Click('Canvas/Play')
    Engine.InputDriver.Press(Engine.Vector2(300, 300))
    assert(Engine.InputDriver.Flush() == 3)
    assert(clicks == 1 and Engine.Input.GetMouseButton(0) and Engine.Input.touchCount == 1)
    assert(Engine.EventSystem.IsPointerOverGameObject())
    assert(Engine.EventSystem.currentSelectedGameObject == play.gameObject)
    local hits = Engine.EventSystem.RaycastAll(Engine.Vector2(300, 300))
    assert(#hits == 1 and hits[1].gameObject.name == 'Play', #hits)
    local inside, localPoint = Engine.RectTransformUtility.ScreenPointToLocalPointInRectangle(
        play.gameObject:GetComponent(Engine.RectTransform), Engine.Vector2(350, 310), nil)
    assert(inside and localPoint == Engine.Vector2(50, 10), tostring(localPoint))
    Engine.InputDriver.Release()
    Engine.InputDriver.TypeInto('Name', 'Ann-Marie')
    Engine.InputDriver.Submit()
    Engine.InputDriver.Flush()
    assert(field.text == 'Ann-M' and edits[1] == 'Ann-M', field.text)
  )");
  // A path without an object raises a script error that carries the path, instead of being
  // ignored.
  EXPECT_THAT(ErrorOf("Engine.InputDriver.Click('Canvas/Missing')"),
              ::testing::HasSubstr("no active object at 'Canvas/Missing'"));
}

TEST_F(UiBindingsTest, ScriptsSeeTheSystemLanguageAndSetIt) {
  // Enum values reach Lua as plain numbers, so the property can be compared with 41 directly.
  Run(R"(
    Engine.Application.systemLanguage = Engine.SystemLanguage.ChineseTraditional
    assert(Engine.Application.systemLanguage == 41)
    assert(Engine.SystemLanguage.Unknown == 42 and Engine.SystemLanguage.English == 10)
  )");
  EXPECT_EQ(Engine::Platform::GetSystemLanguage(), Engine::SystemLanguage::ChineseTraditional);
  // The language is static too and TearDown does not restore it. EXPECT_EQ does not leave the test
  // on failure, so this reset is still reached.
  Engine::Platform::ResetSystemLanguage();
}

TEST_F(UiBindingsTest, WidgetsAnimatorAndRecyclingListFromScripts) {
  // Setters keep values in range. The dropdown's value counts from 0 while its options list counts
  // from 1, so value 1 is options[2]; setting 7 with two options brings no second event. The
  // slider rounds 3.6 to 4, and 4 of 10 gives 0.4. A fill of 2 becomes 1.
  Run(R"(
    local dropdownObject = Engine.SceneObject('Speed')
    local dropdown = dropdownObject:AddComponent(Engine.Dropdown)
    local chosen = {}
    dropdown.onValueChanged:Add(function(v) chosen[#chosen + 1] = v end)
    dropdown:AddOptions({'Slow', Engine.OptionData('Fast')})
    dropdown.value = 1
    dropdown.value = 7
    assert(#dropdown.options == 2 and dropdown.options[2].text == 'Fast')
    assert(#chosen == 1 and chosen[1] == 1)
    dropdown:ClearOptions()
    assert(dropdown.value == 0 and #dropdown.options == 0)

    local slider = Engine.SceneObject('Volume'):AddComponent(Engine.Slider)
    slider.maxValue = 10
    slider.wholeNumbers = true
    slider.value = 3.6
    assert(slider.value == 4 and math.abs(slider.normalizedValue - 0.4) < 1e-6)

    local image = Engine.SceneObject('Bar'):AddComponent(Engine.Image)
    image.type = Engine.ImageType.Filled
    image.fillAmount = 2
    assert(image.fillAmount == 1)
    local label = Engine.SceneObject('Label'):AddComponent(Engine.RichText)
    label.text = '<b>Hi</b>'
    assert(label.shownText == 'Hi')

    local animator = Engine.SceneObject('Panel'):AddComponent(Engine.Animator)
    local show = Engine.AnimatorState()
    show.name = 'Show'
    show.length = 0.5
    animator.states:Add(show)
    animator:Play('Show', -1, 0.5)
    assert(animator.currentStateName == 'Show')
    assert(math.abs(animator:GetCurrentAnimatorStateInfo().normalizedTime - 0.5) < 1e-6)
  )");
  Steps(1);
  // The view is 300 high and a row 100, so three rows fit and a fourth covers the partly scrolled
  // case: 4 objects serve 1000 items. Jumping to position 1 moves those four to the end, raising
  // rowsReused to 4 while rowsCreated stays. Item indexes start at 0, so the last row is 999.
  Run(R"(
    local view = Engine.SceneObject('List')
    local scroll = view:AddComponent(Engine.ScrollRect)
    view:GetComponent(Engine.RectTransform).sizeDelta = Engine.Vector2(300, 300)
    scroll.horizontal = false
    local content = Engine.SceneObject('Content'):AddComponent(Engine.RectTransform)
    content.parent = view:GetComponent(Engine.RectTransform)
    content.anchorMin = Engine.Vector2(0, 1)
    content.anchorMax = Engine.Vector2(1, 1)
    content.pivot = Engine.Vector2(0.5, 1)
    content.sizeDelta = Engine.Vector2(0, 0)
    content.anchoredPosition = Engine.Vector2(0, 0)
    scroll.content = content
    list = view:AddComponent(Engine.RecyclingList)
    list.scrollRect = scroll
    list.itemSize = 100
    list.rowFactory = function(parent) return Engine.SceneObject('Row'):AddComponent(Engine.RectTransform) end
    filled = {}
    list.FillRow = function(row) filled[#filled + 1] = row.ItemIndex; row.root.gameObject.name = 'Row ' .. row.ItemIndex end
    list:ResetItems(1000)
    assert(list.rowsCreated == 4 and #filled == 4, list.rowsCreated)
    list.normalizedPosition = 1
    assert(list.rowsCreated == 4 and list.rowsReused == 4, list.rowsReused)
    assert(list:GetRow(999).gameObject.name == 'Row 999')
  )");
}

}  // namespace
}  // namespace Korvel::Testing
