// Input fields: focus by a press or ActivateInputField, typed text filtered by the content
// type and cut to the character limit, the label and placeholder, and the end of an edit.
#include <gmock/gmock.h>

#include "engine/input_field.h"
#include "engine/text.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Checks how an input field takes text, what it shows and which events it raises. Each test gets a
// canvas with one field whose two text children serve as label and placeholder, and both of its
// events write to one log, so their order shows as well. Gestures from InputDriver only queue
// changes, so Drive has to run before their effect can be checked. Elsewhere lies outside the
// field and gives a press somewhere else to land.
class InputFieldTest : public UiTest {
 protected:
  InputFieldTest() {
    canvas = MakeCanvas();
    field = MakeImage("Name", *canvas, 500, 500, 300, 60)->AddComponent<InputField>();
    label = MakeBox("Label", field->sceneObject(), 500, 500, 300, 60)->AddComponent<Text>();
    hint = MakeBox("Hint", field->sceneObject(), 500, 500, 300, 60)->AddComponent<Text>();
    field->textComponent = label;
    field->placeholder = hint;
    field->onValueChanged.Add([this](std::string text) { log.push_back("changed " + text); });
    field->onEndEdit.Add([this](std::string text) { log.push_back("end " + text); });
    MakeImage("Elsewhere", *canvas, 1500, 900);
  }
  Ref<SceneObject> canvas;
  Ref<InputField> field;
  Ref<Text> label;
  Ref<Text> hint;
};

TEST_F(InputFieldTest, APressFocusesTheFieldTypedTextGoesInAndAPressElsewhereEndsTheEdit) {
  InputDriver::Type("lost");  // nothing is selected yet
  InputDriver::TypeInto("Canvas/Name", "Ann");
  Drive();
  EXPECT_TRUE(field->IsFocused());
  EXPECT_THAT(log, ElementsAre("changed A", "changed An", "changed Ann"));
  EXPECT_EQ(label->GetText(), "Ann");
  EXPECT_FALSE(hint->Enabled());
  InputDriver::Click("Elsewhere");
  Drive();
  EXPECT_FALSE(field->IsFocused());
  EXPECT_THAT(log, ElementsAre("changed A", "changed An", "changed Ann", "end Ann"));
  InputDriver::Type("x");
  Drive();
  EXPECT_EQ(field->GetText(), "Ann") << "an unfocused field takes no text";
}

TEST_F(InputFieldTest, ContentTypesAndTheCharacterLimitFilterTypedText) {
  struct Case {
    ContentType type;
    int limit;
    const char* typed;
    const char* text;
    const char* shown;
  };
  // A limit of 0 means no limit, and a limit counts characters, not bytes: three Japanese
  // characters fit a limit of 3. A refused character uses up none of it: of the Pin "12a345" the a
  // is dropped, 1234 fills the four places and the 5 is cut. A minus is kept only in front, and
  // only the first decimal point stays. Two backspaces turn abc into a before the d arrives.
  const Case cases[] = {
      {ContentType::Standard, 0, "héllo\n", "héllo", "héllo"},
      {ContentType::Standard, 3, "日本語です", "日本語", "日本語"},
      {ContentType::IntegerNumber, 0, "-12-3a4", "-1234", "-1234"},
      {ContentType::DecimalNumber, 0, "3.1.4", "3.14", "3.14"},
      {ContentType::Alphanumeric, 0, "a b_c9", "abc9", "abc9"},
      {ContentType::Pin, 4, "12a345", "1234", "****"},
      {ContentType::Password, 0, "pé!", "pé!", "***"},
      {ContentType::Standard, 0, "abc\b\bd", "ad", "ad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The cases share one field, so text left by the case before would count against the next
    // limit.
    field->SetTextWithoutNotify("");
    field->SetContentType(c.type);
    field->SetCharacterLimit(c.limit);
    field->ActivateInputField();
    InputDriver::Type(c.typed);
    Drive();
    EXPECT_EQ(field->GetText(), c.text);
    EXPECT_EQ(label->GetText(), c.shown);
  }
}

TEST_F(InputFieldTest, SettingTextIsCutToTheLimitAndTheEnterKeyEndsTheEdit) {
  field->SetCharacterLimit(4);
  field->SetText("abcdef");
  EXPECT_EQ(field->GetText(), "abcd");
  // Changes the text without an event, which is why the log below has no entry for it.
  field->SetTextWithoutNotify("xy");
  field->ActivateInputField();
  EXPECT_EQ(EventSystem::CurrentSelectedGameObject(), Ref<SceneObject>(&field->sceneObject()));
  InputDriver::Submit();
  Drive();
  EXPECT_THAT(log, ElementsAre("changed abcd", "end xy"));
  EXPECT_FALSE(field->IsFocused());
  // The placeholder follows the text, not the focus: xy is still there after the edit has ended.
  EXPECT_TRUE(hint->Enabled() == false);
  field->SetText("");
  EXPECT_TRUE(hint->Enabled());
}

TEST_F(InputFieldTest, ARichFieldRaisesSubmitBeforeTheEndOfTheEdit) {
  auto rich = MakeImage("Chat", *canvas, 500, 200, 300, 60)->AddComponent<RichInputField>();
  rich->onSubmit.Add([this](std::string text) { log.push_back("submit " + text); });
  rich->onEndEdit.Add([this](std::string text) { log.push_back("end " + text); });
  InputDriver::TypeInto("Chat", "hi");
  InputDriver::Submit();
  Drive();
  EXPECT_THAT(log, ElementsAre("submit hi", "end hi"));
  rich->SetInteractable(false);
  rich->ActivateInputField();
  EXPECT_FALSE(rich->IsFocused());
}

}  // namespace
}  // namespace Engine::Testing
