// The recycling list: rows only for the items in view and a margin, reused as the view
// scrolls, each filled for its item; the hooks a derived list overrides.
#include <gmock/gmock.h>

#include <stdexcept>

#include "engine/recycling_list.h"
#include "engine/scroll_rect.h"
#include "ui_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Drives a RecyclingList inside a scroll view 300 pixels high and checks which items have rows,
// how many rows were made or reused, and which were filled. The fixture wires the list to the
// view, a row factory and a fill callback before a test calls ResetItems, which brings in the
// first rows. Tests then move the view by normalized position, by a drag or by the list's own
// scrolling, and read the result through ItemsOf. The last test swaps in a derived list that logs
// its hooks.
std::vector<int> ItemsOf(const RecyclingList& list) {
  std::vector<int> items;
  for (const RowHolder* row : list.VisibleRows()) items.push_back(row->ItemIndex);
  return items;
}

class RecyclingListTest : public UiTest {
 protected:
  // A 300-pixel-high view with its content's top at the view's top; rows of 100 pixels.
  RecyclingListTest() {
    canvas = MakeCanvas();
    scroll = MakeVerticalScrollView("View", *canvas, 500, 500, 400, 300);
    view = Ref<SceneObject>(&scroll->sceneObject());
    content = scroll->content;
    list = view->AddComponent<RecyclingList>();
    list->scrollRect = scroll;
    list->itemSize = 100;
    list->rowFactory = [](Ref<RectTransform>) {
      return SceneObject::Create("Row", TransformKind::Rect)->GetComponent<RectTransform>();
    };
    // Records the order of fills and names the row after its item, so a test can tell a reused row
    // that was refilled from one still showing its old item.
    list->FillRow = [this](RowHolder& row) {
      fills.push_back(row.ItemIndex);
      row.root->sceneObject().SetName("Row " + std::to_string(row.ItemIndex));
    };
  }
  Ref<SceneObject> canvas;
  Ref<SceneObject> view;
  Ref<ScrollRect> scroll;
  Ref<RectTransform> content;
  Ref<RecyclingList> list;
  std::vector<int> fills;
};

TEST_F(RecyclingListTest, RowsExistOnlyForTheItemsInViewAndAreReusedAsItScrolls) {
  list->ResetItems(10000);
  EXPECT_EQ(content->GetRect().height, 1000000);
  EXPECT_THAT(ItemsOf(*list), ElementsAre(0, 1, 2, 3));
  EXPECT_EQ(list->RowsCreated(), 4);
  // Rows hang down from the content's top, so item 3 sits at -(3 * 100).
  EXPECT_EQ(list->RowOf(3)->root->AnchoredPosition(), Vector2(0, -300));

  struct Case {
    float offset;  // pixels scrolled from the top
    std::vector<int> items;
    int created;
    int reused;
  };
  // The counts are running totals. At 250 the view touches items 2 to 5, and one extra row on each
  // side makes 1 to 6: rows 1 to 3 stay, the row of item 0 is reused and two are made. At 500
  // three rows leave and items 7 and 8 need two of them, so reused goes from 1 to 3 and one row is
  // left spare.
  const std::vector<Case> cases = {
      {250, {1, 2, 3, 4, 5, 6}, 6, 1},
      {260, {1, 2, 3, 4, 5, 6}, 6, 1},
      {500, {4, 5, 6, 7, 8}, 6, 3},
      {999700, {9996, 9997, 9998, 9999}, 6, 7},
      {0, {0, 1, 2, 3}, 6, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    // Position 0 is the top and 1 the bottom; the divisor is the scrollable length, content height
    // less view height.
    list->SetNormalizedPosition(c.offset / (1000000 - 300));
    EXPECT_EQ(ItemsOf(*list), c.items);
    EXPECT_EQ(list->RowsCreated(), c.created);
    EXPECT_EQ(list->RowsReused(), c.reused);
  }
  for (const RowHolder* row : list->VisibleRows()) {
    EXPECT_EQ(row->root->sceneObject().Name(), "Row " + std::to_string(row->ItemIndex));
    EXPECT_TRUE(row->root->sceneObject().ActiveSelf());
  }
}

TEST_F(RecyclingListTest, DraggingTheViewBringsRowsInWithinTheSameFrame) {
  list->ResetItems(50);
  fills.clear();
  InputDriver::Press({500, 500});
  // This first 12-pixel move starts the drag without scrolling: the offset expected below is 712 -
  // 512 = 200, not 212.
  InputDriver::MoveTo({500, 512});
  InputDriver::MoveTo({500, 712});  // 200 pixels up: items 2 to 4 in view, 1 and 5 beside
  Drive();
  EXPECT_THAT(ItemsOf(*list), ElementsAre(1, 2, 3, 4, 5));
  // Items 1 to 3 already had rows and are not filled again.
  EXPECT_THAT(fills, ElementsAre(4, 5));
  EXPECT_NEAR(list->NormalizedPosition(), 200.0f / 4700.0f, 1e-6);
  InputDriver::Release();
  Drive();
}

TEST_F(RecyclingListTest, FewerItemsThanTheViewHoldsAndChangesOfTheCount) {
  list->extraRows = 0;
  list->ResetItems(2);
  EXPECT_THAT(ItemsOf(*list), ElementsAre(0, 1));
  list->InsertItems(0, 3);
  EXPECT_THAT(ItemsOf(*list), ElementsAre(0, 1, 2));
  // Item 4 at the top would need an offset of 400, but five items are 500 pixels high and leave
  // only 200 to scroll.
  list->ScrollTo(4);
  EXPECT_THAT(ItemsOf(*list), ElementsAre(2, 3, 4)) << "the view stops at the content's end";
  // The count reaches past the end, so just the four items from index 1 on are removed.
  list->RemoveItems(1, 10);
  EXPECT_THAT(ItemsOf(*list), ElementsAre(0));
  list->ResetItems(0);
  EXPECT_TRUE(list->VisibleRows().empty());
  EXPECT_EQ(list->RowsCreated(), 3);
}

TEST_F(RecyclingListTest, SmoothScrollingGetsThereOverTime) {
  list->ResetItems(100);
  list->SmoothScrollTo(10, 0.5f);
  // 15 frames are 0.25 seconds, half the duration, so half of the 1000 pixels to item 10 is
  // covered.
  Step(15);
  EXPECT_TRUE(list->IsScrollingSmoothly());
  EXPECT_NEAR(list->NormalizedPosition(), 500.0f / 9700.0f, 1e-3);
  Step(15);
  EXPECT_FALSE(list->IsScrollingSmoothly());
  // Item 10 is at the top of the view and item 9 is the extra row above it.
  EXPECT_EQ(ItemsOf(*list).front(), 9);
}

TEST_F(RecyclingListTest, AFailingFillIsReportedAndTheOtherRowsAreStillFilled) {
  list->FillRow = [this](RowHolder& row) {
    if (row.ItemIndex == 1) throw std::runtime_error("no data for 1");
    fills.push_back(row.ItemIndex);
  };
  list->ResetItems(10);
  EXPECT_THAT(fills, ElementsAre(0, 2, 3));
  EXPECT_THAT(ItemsOf(*list), ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(ConsoleTexts(), ElementsAre("Filling a row of 'View' failed: no data for 1"));

  list->rowFactory = nullptr;
  // An offset of 300 wants items 2 to 6: rows 2 and 3 stay, those of 0 and 1 move to 4 and 5, and
  // a fifth row would have to be made.
  list->SetNormalizedPosition(300.0f / 700.0f);
  EXPECT_THAT(ItemsOf(*list), ElementsAre(2, 3, 4, 5)) << "the four rows there are, kept or reused; item 6 has none";
  EXPECT_EQ(ConsoleTexts().back(), "Making a row of 'View' failed: the recycling list 'View' has no row template");
}

// A list that keeps its own record of rows, as a list fed by scripts does.
class NamedRows : public RecyclingList {
 public:
  std::vector<std::string> seen;

 protected:
  std::unique_ptr<RowHolder> CreateViewsHolder(int itemIndex) override {
    seen.push_back("create " + std::to_string(itemIndex));
    return RecyclingList::CreateViewsHolder(itemIndex);
  }
  // Does not call the base, so this list needs no FillRow.
  void UpdateViewsHolder(RowHolder& row) override { seen.push_back("update " + std::to_string(row.ItemIndex)); }
};

TEST_F(RecyclingListTest, ADerivedListGetsRecycledRowsWithTheirNewItems) {
  // The fixture's list goes first, leaving the derived one alone on the scroll rect.
  Object::DestroyImmediate(list.Get());
  auto named = view->AddComponent<NamedRows>();
  named->scrollRect = scroll;
  named->extraRows = 0;
  named->rowFactory = [](Ref<RectTransform>) {
    return SceneObject::Create("Row", TransformKind::Rect)->GetComponent<RectTransform>();
  };
  named->ResetItems(10);
  named->SetNormalizedPosition(100.0f / 700.0f);
  // Scrolling by one row gives the row of item 0 to item 3: it is updated without a create, and
  // the rows of items 1 and 2 are left as they are.
  EXPECT_THAT(named->seen, ElementsAre("create 0", "update 0", "create 1", "update 1", "create 2",
                                       "update 2", "update 3"));
}

}  // namespace
}  // namespace Engine::Testing
