// The UI pieces authored in a catalog: every registered field reaches the live widget, and
// the records of their own (animator states, dropdown options) report their faults.
#include <gmock/gmock.h>

#include "engine/animator.h"
#include "engine/asset_catalog.h"
#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/catalog_error.h"
#include "engine/dropdown.h"
#include "engine/input_field.h"
#include "engine/object_builder.h"
#include "engine/recycling_list.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"
#include "lua/bind/engine_bind.h"
#include "test_content_root.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

class UiCatalogTest : public UiTest {
 protected:
  // The type names in a catalog, such as "Engine.Image", are looked up among the registered
  // components, so this must come before Load. A fixture is built for each test, so registering
  // again in the same process has to be harmless.
  UiCatalogTest() { Korvel::LuaBind::RegisterEngineComponents(); }

  // Takes the members of the "templates" object without its outer braces and wraps them in a full
  // catalog that also holds the sprite "Icons/Fast". A fault in the templates leaves here as a
  // CatalogError, before anything is instantiated.
  std::shared_ptr<const AssetCatalog> Load(const std::string& templates) {
    content.Write("catalog.json", R"({
      "sprites": { "Icons/Fast": { "rect": [0, 0, 32, 32] } },
      "templates": {)" + templates + "}}");
    return AssetCatalog::LoadContentRoot(content.root());
  }

  TestContentRoot content;
};

TEST_F(UiCatalogTest, AnAuthoredViewBuildsWithEveryField) {
  // An "object" reference is a path from the template's root: "Speed/Caption" is a grandchild and
  // "." the root itself. Several point to children that are listed after the component naming
  // them, so they can be resolved only once the whole tree exists. An "asset" reference names a
  // catalog entry instead, such as the row template of the list.
  const auto catalog = Load(R"(
    "UI/Row": { "components": [ { "type": "Engine.Image" } ] },
    "UI/Options": {
      "components": [
        { "type": "Engine.Canvas", "fields": { "sortingOrder": 4 } },
        { "type": "Engine.GraphicRaycaster" },
        { "type": "Engine.CanvasGroup", "fields": { "alpha": 0.5, "interactable": false } },
        { "type": "Engine.ToggleGroup", "fields": { "allowSwitchOff": true } }
      ],
      "children": [
        { "name": "Volume", "components": [
            { "type": "Engine.RectTransform", "fields": { "anchorMin": [0, 1], "anchorMax": [1, 1], "sizeDelta": [-20, 40], "anchoredPosition": [0, -30] } },
            { "type": "Engine.Image", "fields": { "fillAmount": 0.4, "type": 3, "sprite": { "asset": "Icons/Fast" } } },
            { "type": "Engine.Slider", "fields": { "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 6.4 } } ] },
        { "name": "Speed", "components": [
            { "type": "Engine.Dropdown", "fields": { "captionText": { "object": "Speed/Caption" },
              "options": ["Slow", { "text": "Fast", "image": { "asset": "Icons/Fast" } }], "value": 1 } } ],
          "children": [ { "name": "Caption", "components": [ { "type": "Engine.RichText", "fields": { "fontSize": 20 } } ] } ] },
        { "name": "Name", "components": [
            { "type": "Engine.InputField", "fields": { "characterLimit": 3, "contentType": 1, "text": "12345" } } ] },
        { "name": "Sound", "components": [
            { "type": "Engine.Toggle", "fields": { "isOn": false, "group": { "object": "." } } } ] },
        { "name": "List", "components": [
            { "type": "Engine.ScrollRect", "fields": { "content": { "object": "List/Content" }, "horizontal": false } },
            { "type": "Engine.RecyclingList", "fields": { "scrollRect": { "object": "List" }, "itemTemplate": { "asset": "UI/Row" }, "itemSize": 50 } },
            { "type": "Engine.Animator", "fields": { "defaultState": "Show", "states": [
                { "name": "Show", "length": 0.5, "next": "Idle", "events": [ { "time": 0.5, "function": "Shown", "int": 2 } ] },
                { "name": "Idle", "loop": true } ] } } ],
          "children": [ { "name": "Content", "components": [ { "type": "Engine.RectTransform",
            "fields": { "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 0], "anchoredPosition": [0, 0] } } ] } ] }
      ] })");
  // The cast checks nothing at run time. It holds because the lookup asks for AssetKind::Template.
  const auto view = ObjectBuilder::Instantiate(
      *std::static_pointer_cast<const ObjectTemplate>(catalog->Find(AssetKind::Template, "UI/Options")->asset));

  EXPECT_EQ(view->GetComponent<Canvas>()->sortingOrder, 4);
  EXPECT_EQ(view->GetComponent<CanvasGroup>()->alpha, 0.5f);
  auto& volume = view->transform().Find("Volume")->sceneObject();
  EXPECT_EQ(volume.GetComponent<RectTransform>()->AnchoredPosition(), Vector2(0, -30));
  // The anchors span the full width of the 1920-pixel screen set by the UI fixture, so the width
  // is 1920 - 20 = 1900. Vertically both anchors are at 1, so the height is the 40 of sizeDelta
  // alone.
  EXPECT_EQ(volume.GetComponent<RectTransform>()->GetRect().Size(), Vector2(1900, 40));
  EXPECT_EQ(volume.GetComponent<Image>()->FillAmount(), 0.4f);
  EXPECT_EQ(volume.GetComponent<Image>()->GetSprite()->name, "Fast");
  // 6.4 becomes 6 through wholeNumbers, and it lies within the authored range of 0 to 10, so the
  // value was applied together with its limits.
  EXPECT_EQ(volume.GetComponent<Slider>()->Value(), 6);
  EXPECT_FALSE(volume.GetComponent<Slider>()->IsInteractable()) << "its canvas group says no";

  auto& speed = view->transform().Find("Speed")->sceneObject();
  auto dropdown = speed.GetComponent<Dropdown>();
  // An ASSERT ends the test here if the count is wrong, so the index below cannot run past the
  // options.
  ASSERT_EQ(dropdown->Options().size(), 2u);
  // Options come in two forms, a bare text or an object with text and image. The sprite's name is
  // the last part of its asset path "Icons/Fast".
  EXPECT_EQ(dropdown->Options()[1].image->name, "Fast");
  EXPECT_EQ(dropdown->Value(), 1);
  // Nobody sets this text in the catalog: the dropdown writes the option chosen by "value": 1 into
  // its caption.
  EXPECT_EQ(dropdown->captionText->GetText(), "Fast");
  EXPECT_EQ(dropdown->captionText->FontSize(), 20);

  auto field = view->transform().Find("Name")->sceneObject().GetComponent<InputField>();
  // The character limit of 3 applies to authored text too, so "12345" is cut to "123".
  EXPECT_EQ(field->GetText(), "123");
  EXPECT_EQ(field->GetContentType(), ContentType::IntegerNumber);
  auto toggle = view->transform().Find("Sound")->sceneObject().GetComponent<Toggle>();
  // The path "." leads to the view's root, whose ToggleGroup this must be.
  EXPECT_EQ(toggle->Group(), view->GetComponent<ToggleGroup>());
  EXPECT_FALSE(toggle->IsOn());

  auto& list = view->transform().Find("List")->sceneObject();
  auto recycling = list.GetComponent<RecyclingList>();
  EXPECT_EQ(recycling->scrollRect, list.GetComponent<ScrollRect>());
  // The rows are reused while scrolling, so their number follows the view and not the list: 100 /
  // 50 = 2 in sight plus 1 makes 3 for ten items.
  recycling->ResetItems(10);
  EXPECT_EQ(recycling->RowsCreated(), 3) << "two 50-pixel rows in the 100-pixel view, one beside";
  auto animator = list.GetComponent<Animator>();
  EXPECT_EQ(animator->CurrentStateName(), "Show");
  ASSERT_EQ(animator->states.size(), 2u);
  EXPECT_EQ(animator->states[0].events[0].intParameter, 2);
  EXPECT_TRUE(animator->states[1].loop);
}

TEST_F(UiCatalogTest, FaultsInAnimatorStatesAndDropdownOptionsNameTheirPlace) {
  struct Case {
    const char* fields;
    const char* error;
  };
  // Each message must lead to the exact spot, down to the index in nested arrays, as in
  // "states[0].events[0].time". The rows cover a missing name, an unknown key, a wrong type inside
  // an event, and an option that is neither a text nor an object.
  const Case cases[] = {
      {R"("type": "Engine.Animator", "fields": { "states": [ { "length": 1 } ] })",
       "templates.T.components[0].fields.states[0]: an animator state needs a \"name\""},
      {R"("type": "Engine.Animator", "fields": { "states": [ { "name": "A", "speed": 2 } ] })",
       "templates.T.components[0].fields.states[0].speed: unknown key"},
      {R"("type": "Engine.Animator", "fields": { "states": [ { "name": "A", "events": [ { "time": "x", "function": "F" } ] } ] })",
       "templates.T.components[0].fields.states[0].events[0].time: expected a number"},
      {R"("type": "Engine.Dropdown", "fields": { "options": [ 3 ] })",
       "templates.T.components[0].fields.options[0]: expected a text or {\"text\": ..., \"image\": {\"asset\": ...}}"},
  };
  for (const auto& c : cases) {
    try {
      // The component's opening brace is here and its closing one in the tail, so a case supplies
      // just the members between them.
      Load(std::string(R"("T": { "components": [ { )") + c.fields + " } ] }");
      // Reached only when Load accepted the faulty fields. An exception of another type would
      // leave the loop and fail the test as well.
      ADD_FAILURE() << c.fields;
    } catch (const CatalogError& error) {
      // Only the end is compared, which leaves open what the loader puts in front of the path.
      EXPECT_THAT(error.what(), ::testing::EndsWith(c.error));
    }
  }
}

}  // namespace
}  // namespace Engine::Testing
