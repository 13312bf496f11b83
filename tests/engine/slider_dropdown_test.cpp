// Sliders and dropdowns: values kept in range, notices of changes, and the pointer's part.
#include <gmock/gmock.h>

#include "engine/dropdown.h"
#include "engine/slider.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Checks how sliders and dropdowns limit their values, when they raise onValueChanged, and how
// they update the objects that display them. Handlers collect the raised values in a list, so a
// test sees both the notices and their order. Values are set directly or through pointer input
// that takes effect when Drive runs, and the fill, caption and icon are then compared with the
// value.
class SliderDropdownTest : public UiTest {};

TEST_F(SliderDropdownTest, ASliderKeepsItsValueInRangeAndRoundsWholeNumbers) {
  auto canvas = MakeCanvas();
  auto slider = MakeImage("Volume", *canvas, 500, 500, 200, 20)->AddComponent<Slider>();
  std::vector<float> values;
  slider->onValueChanged.Add([&](float value) { values.push_back(value); });
  struct Case {
    float min, max;
    bool whole;
    float set;
    float value;
    float normalized;
  };
  // With whole numbers in 0 to 10, 2.6 rounds to 3 and normalizes to 3 / 10 = 0.3. In the range 2
  // to 2 the value is held at 2 and the normalized value is 0, not a division by zero.
  const Case cases[] = {{0, 1, false, 0.25f, 0.25f, 0.25f}, {0, 1, false, 3, 1, 1},
                        {0, 1, false, -2, 0, 0},            {0, 10, true, 2.6f, 3, 0.3f},
                        {-5, 5, false, 0, 0, 0.5f},         {2, 2, false, 9, 2, 0}};
  for (const auto& c : cases) {
    // One slider goes through all the cases, so the range and rounding are set before the value,
    // which is limited by whatever is in force at that moment.
    slider->SetMinValue(c.min);
    slider->SetMaxValue(c.max);
    slider->SetWholeNumbers(c.whole);
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->Value(), c.value);
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), c.normalized);
  }
  // The cases above filled the list; emptying it leaves only what the next two calls might raise.
  values.clear();
  slider->SetValue(slider->Value());
  slider->SetValueWithoutNotify(2);
  EXPECT_TRUE(values.empty());
}

TEST_F(SliderDropdownTest, PressingAndDraggingMoveTheSliderAndItsFill) {
  auto canvas = MakeCanvas();
  auto slider = MakeImage("Volume", *canvas, 500, 500, 200, 20)->AddComponent<Slider>();
  auto fill = MakeBox("Fill", slider->sceneObject(), 500, 500, 0, 0);
  slider->fillRect = fill->GetComponent<RectTransform>();
  slider->SetMaxValue(100);
  slider->SetWholeNumbers(true);
  std::vector<float> values;
  slider->onValueChanged.Add([&](float value) { values.push_back(value); });
  // The slider spans x = 400 to 600. The press at 450 gives 50 / 200 = 25; the first of two moves
  // reaches 575, which is 87.5 and rounds to 88; the second ends at 700 and is held at 100.
  InputDriver::Drag({450, 500}, {700, 505}, 2);  // from a quarter to past the right end
  Drive();
  EXPECT_THAT(values, ElementsAre(25, 88, 100));
  EXPECT_EQ(fill->GetComponent<RectTransform>()->AnchorMax().x, 1.0f);
  slider->SetDirection(SliderDirection::RightToLeft);
  // Measured from the right end, 450 lies 150 of 200 along, so the same point now gives 75.
  InputDriver::Click({450, 500});
  Drive();
  EXPECT_EQ(slider->Value(), 75);
}

TEST_F(SliderDropdownTest, ADropdownChoosesAmongItsOptionsAndShowsTheChoice) {
  auto canvas = MakeCanvas();
  auto dropdown = MakeImage("Speed", *canvas, 500, 500, 200, 40)->AddComponent<Dropdown>();
  auto caption = MakeBox("Caption", dropdown->sceneObject(), 500, 500, 200, 40)->AddComponent<Text>();
  auto icon = MakeBox("Icon", dropdown->sceneObject(), 450, 500, 40, 40)->AddComponent<Image>();
  dropdown->captionText = caption;
  dropdown->captionImage = icon;
  std::vector<int> values;
  dropdown->onValueChanged.Add([&](int value) { values.push_back(value); });
  auto fast = std::make_shared<Sprite>();
  dropdown->AddOptions(std::vector<std::string>{"Slow", "Normal"});
  // Adds to the existing options, so "Fast" becomes index 2. The first option stays shown, and
  // having no sprite it leaves the icon disabled.
  dropdown->AddOptions(std::vector<OptionData>{{"Fast", fast}});
  EXPECT_EQ(caption->GetText(), "Slow");
  EXPECT_FALSE(icon->Enabled());

  InputDriver::Click("Speed");
  Drive();
  EXPECT_TRUE(dropdown->IsExpanded());
  dropdown->ChooseOption(2);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(caption->GetText(), "Fast");
  EXPECT_EQ(icon->GetSprite(), fast);
  EXPECT_TRUE(icon->Enabled());
  // 9 is held at the last index, 2, which is already chosen and raises nothing; -1 is held at 0
  // and raises the second notice.
  dropdown->SetValue(9);
  dropdown->SetValue(-1);
  EXPECT_THAT(values, ElementsAre(2, 0));

  // Options() gives access to the dropdown's own list, but editing an entry doesn't redraw the
  // caption until RefreshShownValue is called.
  dropdown->Options()[0].text = "Crawl";
  EXPECT_EQ(caption->GetText(), "Slow");
  dropdown->RefreshShownValue();
  EXPECT_EQ(caption->GetText(), "Crawl");
  // The value was already 0, so clearing empties the caption without a notice.
  dropdown->ClearOptions();
  EXPECT_EQ(dropdown->Value(), 0);
  EXPECT_EQ(caption->GetText(), "");
  EXPECT_THAT(values, ElementsAre(2, 0));
}

}  // namespace
}  // namespace Engine::Testing
