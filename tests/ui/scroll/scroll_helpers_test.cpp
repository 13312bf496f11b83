// The scroll helpers: centring a child of a scroll view's content on the axes it scrolls, and
// the recycling list that a data source fills, with and without one.
#include <gmock/gmock.h>

#include "engine/scroll_rect.h"
#include "engine/ui_fixture.h"
#include "ui/scroll/optimized_scroll_view.h"
#include "ui/scroll/scroll_to_child.h"

namespace Korvel {
namespace {

using Engine::Ref;
using Engine::RectTransform;
using Engine::SceneObject;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class ScrollHelpersTest : public Engine::Testing::UiTest {
 protected:
  // A view of `viewWidth` × 300 pixels whose content, `contentWidth` wide and anchored at
  // the view's left, starts scrolled to 0.
  void MakeScroll(float viewWidth, float contentWidth, bool horizontal, bool vertical) {
    canvas = MakeCanvas();
    view = MakeImage("View", *canvas, 500, 500, viewWidth, 300);
    scroll = view->AddComponent<Engine::ScrollRect>();
    scroll->horizontal = horizontal;
    scroll->vertical = vertical;
    scroll->movementType = Engine::MovementType::Clamped;
    auto contentObject = SceneObject::Create("Content", Engine::TransformKind::Rect);
    content = contentObject->GetComponent<RectTransform>();
    content->SetParent(&view->transform(), false);
    content->SetAnchorMin({0, 0});
    content->SetAnchorMax({0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({contentWidth, 0});
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    scroll->SetHorizontalNormalizedPosition(0);
    helper = view->AddComponent<ScrollToChild>();
    helper->ScrollRect = scroll;
  }
  // A child of the content, 100 pixels wide, whose centre is `fromViewCentre` pixels right
  // of the view's centre while the content is scrolled to 0.
  Ref<RectTransform> Child(float fromViewCentre) {
    auto child = SceneObject::Create("Item", Engine::TransformKind::Rect)->GetComponent<RectTransform>();
    child->SetParent(content.Get(), false);
    child->SetSizeDelta({100, 100});
    child->SetPosition(view->transform().Position() + Engine::Vector3{fromViewCentre, 0, 0});
    return child;
  }

  Ref<SceneObject> canvas, view;
  Ref<Engine::ScrollRect> scroll;
  Ref<RectTransform> content;
  Ref<ScrollToChild> helper;
};

TEST_F(ScrollHelpersTest, CentringAChildMovesTheNormalizedPositionByItsDistance) {
  struct Case {
    float fromViewCentre;
    float position;
  };
  const Case cases[] = {{500, 500.0f / 600}, {-150, 0}, {0, 0}, {2000, 1}};
  for (const auto& c : cases) {
    MakeScroll(400, 1000, true, false);
    helper->SetChild(Child(c.fromViewCentre));
    EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), c.position, 1e-4f) << c.fromViewCentre;
  }
}

TEST_F(ScrollHelpersTest, AxesThatDoNotScrollOrHaveNothingHiddenStay) {
  MakeScroll(400, 1000, false, true);  // scrolls only vertically
  helper->SetChild(Child(500));
  EXPECT_EQ(scroll->HorizontalNormalizedPosition(), 0);

  MakeScroll(400, 300, true, true);  // content smaller than the view: nothing to divide by
  const Engine::Vector2 before = scroll->NormalizedPosition();
  helper->SetChild(Child(100));
  EXPECT_EQ(scroll->NormalizedPosition(), before);

  MakeScroll(400, 1000, true, false);
  helper->Duration = 3;  // changes nothing: the scroll is immediate
  helper->ScrollToCenter(Child(500));
  EXPECT_NEAR(scroll->HorizontalNormalizedPosition(), 500.0f / 600, 1e-4f);
  helper->ScrollRect = {};
  helper->ScrollToCenter(Child(-500));  // no scroll view: nothing
  helper->ScrollToCenter({});
  EXPECT_THAT(ConsoleTexts(), IsEmpty());
}

// Fills each row with its item's number.
class NumberSource : public OptimizedScrollView::IDataSource {
 public:
  void SetupNode(Ref<RectTransform> transform, int itemIndex) override {
    transform->sceneObject().SetName("Item " + std::to_string(itemIndex));
    filled.push_back(itemIndex);
  }
  std::vector<int> filled;
};

class OptimizedScrollViewTest : public Engine::Testing::UiTest {
 protected:
  OptimizedScrollViewTest() {
    auto canvas = MakeCanvas();
    auto scroll = MakeVerticalScrollView("Chapters", *canvas, 500, 500, 400, 300);
    list = scroll->sceneObject().AddComponent<OptimizedScrollView>();
    list->scrollRect = scroll;
    list->itemSize = 100;
    list->rowFactory = [](Ref<RectTransform>) {
      return SceneObject::Create("Row", Engine::TransformKind::Rect)->GetComponent<RectTransform>();
    };
  }
  Ref<OptimizedScrollView> list;
};

TEST_F(OptimizedScrollViewTest, TheDataSourceFillsEachRowForItsItem) {
  auto source = std::make_shared<NumberSource>();
  list->SetDataSource(source);
  list->ResetItems(10000);
  EXPECT_THAT(source->filled, ElementsAre(0, 1, 2, 3));
  list->ScrollTo(5000);
  Step();
  EXPECT_EQ(list->RowOf(5000)->root->sceneObject().Name(), "Item 5000");
  // A handful of rows, handed to the new items: the ones in view and a margin.
  EXPECT_LE(list->RowsCreated(), 6);
  EXPECT_GT(list->RowsReused(), 0);
}

TEST_F(OptimizedScrollViewTest, ItemsWithoutADataSourceAreAnErrorLineNotACrash) {
  list->ResetItems(100);
  list->ScrollTo(50);
  Step();
  EXPECT_THAT(ConsoleTexts(),
              ElementsAre(EndsWith("OptimizedScrollView Canvas/Chapters has no DataSource: set it before giving the list items")));
  auto source = std::make_shared<NumberSource>();
  list->SetDataSource(source);
  list->Refresh();
  EXPECT_FALSE(source->filled.empty());
}

}  // namespace
}  // namespace Korvel
