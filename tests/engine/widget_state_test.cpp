// The state that images and text labels keep for a viewer: fill, sprite size, markup.
#include <gmock/gmock.h>

#include "engine/image.h"
#include "engine/text.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

// Adds nothing to UiTest; the name of its own just groups these tests.
class WidgetStateTest : public UiTest {};

TEST_F(WidgetStateTest, AFilledImageSubmitsOnlyItsFilledPart) {
  auto canvas = MakeCanvas();
  auto image = MakeImage("Bar", *canvas, 500, 500, 200, 20)->GetComponent<Image>();
  image->SetType(ImageType::Filled);
  struct Case {
    FillMethod method;
    int origin;
    float amount;
    float expectedAmount;
    Vector3 first;  // bottom-left corner of the submitted quad
    Vector3 third;  // top-right corner
  };
  // The image is 200 by 20 around its centre, so x runs from -100 to 100 and y from -10 to 10. A
  // quarter of the width is 50: origin 0 keeps x from -100 to -50, origin 1 the other end, 50 to
  // 100. An amount of 7 is clamped to 1.
  const Case cases[] = {
      {FillMethod::Horizontal, 0, 0.25f, 0.25f, {-100, -10, 0}, {-50, 10, 0}},
      {FillMethod::Horizontal, 1, 0.25f, 0.25f, {50, -10, 0}, {100, 10, 0}},
      {FillMethod::Vertical, 0, 0.5f, 0.5f, {-100, -10, 0}, {100, 0, 0}},
      {FillMethod::Horizontal, 0, 7.0f, 1.0f, {-100, -10, 0}, {100, 10, 0}},
      {FillMethod::Radial360, 0, 0.5f, 0.5f, {-100, -10, 0}, {100, 10, 0}},
  };
  for (const auto& c : cases) {
    image->SetFillMethod(c.method);
    image->SetFillOrigin(c.origin);
    image->SetFillAmount(c.amount);
    EXPECT_EQ(image->FillAmount(), c.expectedAmount);
    image->Rebuild();
    // Ends the test on a wrong count, since the indexing below needs these vertices to exist.
    ASSERT_EQ(image->Mesh().VertexCount(), 4u);
    EXPECT_EQ(image->Mesh().Positions()[0], c.first);
    EXPECT_EQ(image->Mesh().Positions()[2], c.third);
  }
  // Clamped to 0. The loop ended on Radial360, so a linear method is set again; its empty fill
  // submits no vertices, not a flat quad.
  image->SetFillAmount(-1);
  EXPECT_EQ(image->FillAmount(), 0);
  image->SetFillMethod(FillMethod::Horizontal);
  image->Rebuild();
  EXPECT_EQ(image->Mesh().VertexCount(), 0u);
}

TEST_F(WidgetStateTest, SetNativeSizeTakesTheSpritesPixelSize) {
  auto canvas = MakeCanvas();
  auto image = MakeImage("Icon", *canvas, 500, 500)->GetComponent<Image>();
  image->SetNativeSize();  // no sprite: nothing
  EXPECT_EQ(static_cast<RectTransform&>(image->transform()).GetRect().Size(), Vector2(100, 100));
  auto sprite = std::make_shared<Sprite>();
  sprite->rect = {0, 0, 64, 32};
  // Counted before SetSprite, so the last check accepts a request made by either call.
  const int before = image->MaterialRebuildRequests();
  image->SetSprite(sprite);
  image->SetNativeSize();
  EXPECT_EQ(static_cast<RectTransform&>(image->transform()).GetRect().Size(), Vector2(64, 32));
  EXPECT_GT(image->MaterialRebuildRequests(), before);
}

TEST_F(WidgetStateTest, LabelsKeepTheirMarkupAndShowTheTextWithout) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // Known tags vanish even when never closed, as the colour in the third row; unknown tags and
  // stray brackets stay. In the last row only the inner b tag goes, which leaves the outer
  // brackets.
  const Case cases[] = {
      {"<color=red>Level {1}</color>", "Level {1}"},
      {"<b>bold</b> and <i>it</i>", "bold and it"},
      {"<size=20>big</size><#ff0000>red", "bigred"},
      {"a < b > c", "a < b > c"},
      {"<unknown>kept</unknown>", "<unknown>kept</unknown>"},
      {"x <b", "x <b"},
      {"<<b>>", "<>"},
  };
  auto canvas = MakeCanvas();
  auto rich = MakeBox("Rich", *canvas, 0, 0, 10, 10)->AddComponent<RichText>();
  auto plain = MakeBox("Plain", *canvas, 0, 0, 10, 10)->AddComponent<Text>();
  for (const auto& c : cases) {
    rich->SetText(c.text);
    EXPECT_EQ(rich->GetText(), c.text);
    EXPECT_EQ(rich->ShownText(), c.shown) << c.text;
  }
  plain->SetText("<b>x</b>");
  // Switched off after SetText, so it must also act on text already set.
  plain->SetSupportRichText(false);
  EXPECT_EQ(plain->ShownText(), "<b>x</b>");
}

}  // namespace
}  // namespace Engine::Testing
