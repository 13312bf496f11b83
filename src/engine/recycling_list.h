// RecyclingList: a scroll list of many items that keeps rows only for the items in view, plus
// `extraRows` on each side. It lays items out one after another along its scroll view's
// content (top to bottom, or left to right when `horizontal`), sizes the content to hold them
// all, and as the view scrolls it hands rows that left the view to the items coming into it.
// Rows are made from `itemTemplate` (an object template) or `rowFactory`, by the
// CreateViewsHolder hook; each row is filled for its item by the UpdateViewsHolder hook, which
// calls `FillRow`. Derived lists override the hooks. Counts of rows made, reused and filled
// are kept for tests and viewers. An exception while a row is made or filled is reported on
// the console; the other rows go on. Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/asset_types.h"
#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"
#include "engine/scroll_rect.h"

namespace Engine {

struct ObjectTemplate;

// One row: its root and the item it shows (-1 while parked for reuse).
class RowHolder {
 public:
  virtual ~RowHolder() = default;
  // Makes the row's object from `source` under `content` and activates it.
  void Init(const ObjectTemplate& source, RectTransform& content, int itemIndex);
  // Takes an object made elsewhere as the row, under `content`.
  void Init(Ref<RectTransform> row, RectTransform& content, int itemIndex);
  // Finds the row's parts once it exists; nothing in the base.
  virtual void CollectViews() {}

  Ref<RectTransform> root;
  int ItemIndex = -1;
};

class RecyclingList : public Component {
 public:
  Ref<ScrollRect> scrollRect;
  std::shared_ptr<const ObjectTemplate> itemTemplate;
  // Makes a row's object when there is no template; called with the content.
  std::function<Ref<RectTransform>(Ref<RectTransform> content)> rowFactory;
  // Fills a row for its item (the data source's part).
  std::function<void(RowHolder& row)> FillRow;

  float itemSize = 100;
  float spacing = 0;
  float padding = 0;
  int extraRows = 1;
  bool horizontal = false;

  int ItemCount() const { return itemCount_; }
  // Sets the number of items; every row is filled again.
  void ResetItems(int count);
  // Items added or removed at `index`; every row is placed and filled again.
  void InsertItems(int index, int count);
  void RemoveItems(int index, int count);
  // Fills every row in view again.
  void Refresh();

  // Scrolls so that the item's start lies at the start of the view (as far as the content
  // allows); SmoothScrollTo gets there over `seconds` of scaled time.
  void ScrollTo(int itemIndex);
  void SmoothScrollTo(int itemIndex, float seconds);
  bool IsScrollingSmoothly() const { return smooth_.active; }
  // How far along the list the view is: 0 at the first item, 1 at the last.
  float NormalizedPosition() const;
  void SetNormalizedPosition(float position);

  // The rows showing items, in item order.
  std::vector<const RowHolder*> VisibleRows() const;
  // The row showing that item, or nullptr.
  const RowHolder* RowOf(int itemIndex) const;
  int RowsCreated() const { return rowsCreated_; }
  int RowsReused() const { return rowsReused_; }
  int RowFills() const { return rowFills_; }

  // Brings the rows in line with the view; runs after each change and after every frame's
  // updates.
  void UpdateVisibleRows();

 protected:
  virtual std::unique_ptr<RowHolder> CreateViewsHolder(int itemIndex);
  virtual void UpdateViewsHolder(RowHolder& newOrRecycled);

  void LateUpdate() override;
  void OnDestroy() override;

 private:
  struct Smooth {
    bool active = false;
    float from = 0;
    float to = 0;
    float elapsed = 0;
    float seconds = 0;
  };

  RectTransform* Content() const;
  float Stride() const { return itemSize + spacing; }
  float ContentLength() const;
  // Distance from the content's start to the view's start, along the list.
  float ScrollOffset() const;
  float ViewLength() const;
  void SetScrollOffset(float offset);
  void Place(RowHolder& row);
  // Fills a row through UpdateViewsHolder; an exception there is reported on the console.
  void Fill(RowHolder& row);
  void FillAll();

  int itemCount_ = 0;
  std::vector<std::unique_ptr<RowHolder>> rows_;    // in item order
  std::vector<std::unique_ptr<RowHolder>> parked_;  // inactive, for reuse
  int rowsCreated_ = 0;
  int rowsReused_ = 0;
  int rowFills_ = 0;
  Smooth smooth_;
};

}  // namespace Engine
