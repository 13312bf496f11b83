/*
 * Keeps a small set of row objects moving along a long list. Changes of item count or scroll
 * position end in UpdateVisibleRows, which turns the scroll offset into a range of items, keeps
 * the rows already in it, and fills the gaps from the parked rows before making new ones. A holder
 * is owned by either rows_ or parked_ and moves between them. Offsets are measured from the start
 * of the content, and the scroll view itself stores the position.
 */
#include "engine/recycling_list.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/text.h"
#include "engine/object_builder.h"
#include "engine/object_node.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/world.h"

namespace Engine {

void RowHolder::Init(const ObjectTemplate& source, RectTransform& content, int itemIndex) {
  const Ref<SceneObject> made = ObjectBuilder::Instantiate(source, &content);
  Init(made->GetComponent<RectTransform>(), content, itemIndex);
  // Can be checked this late because the other Init returns early on a null root.
  if (!root) throw std::invalid_argument("the row template '" + source.name() + "' is no UI object");
}

void RowHolder::Init(Ref<RectTransform> row, RectTransform& content, int itemIndex) {
  root = std::move(row);
  ItemIndex = itemIndex;
  if (!root) return;
  if (root->Parent() != &content) root->SetParent(&content, false);
  root->sceneObject().SetActive(true);
}

RectTransform* RecyclingList::Content() const {
  return scrollRect && scrollRect->content ? scrollRect->content.Get() : nullptr;
}

// Three items of size 100 with spacing 10 and padding 5 need 10 + 300 + 20 = 330. The empty case
// returns early so as not to count -1 gaps.
float RecyclingList::ContentLength() const {
  if (itemCount_ == 0) return 2 * padding;
  return 2 * padding + static_cast<float>(itemCount_) * itemSize +
         static_cast<float>(itemCount_ - 1) * spacing;
}

float RecyclingList::ViewLength() const {
  if (!scrollRect) return 0;
  const Rect view = scrollRect->ViewBounds();
  return horizontal ? view.width : view.height;
}

float RecyclingList::ScrollOffset() const {
  if (!scrollRect || !Content()) return 0;
  const Rect view = scrollRect->ViewBounds();
  // The vertical offset is content top minus view top: with the content's top at 200 and the
  // view's at 100, the list is scrolled by 100.
  const Rect bounds = scrollRect->ContentBounds();
  // Vertical lists start at the top, horizontal ones at the left.
  return horizontal ? view.x - bounds.x : (bounds.y + bounds.height) - (view.y + view.height);
}

void RecyclingList::SetScrollOffset(float offset) {
  if (!scrollRect) return;
  const float hidden = ContentLength() - ViewLength();
  // When everything fits there is nothing to scroll, and the division below would have no valid
  // divisor.
  if (hidden <= 0) return;
  const float fraction = std::clamp(offset / hidden, 0.0f, 1.0f);
  if (horizontal) {
    scrollRect->SetHorizontalNormalizedPosition(fraction);
  } else {
    // The vertical position runs the other way: offset 0, the top of the list, is normalized
    // position 1.
    scrollRect->SetVerticalNormalizedPosition(1 - fraction);
  }
}

float RecyclingList::NormalizedPosition() const {
  const float hidden = ContentLength() - ViewLength();
  return hidden > 0 ? std::clamp(ScrollOffset() / hidden, 0.0f, 1.0f) : 0.0f;
}

void RecyclingList::SetNormalizedPosition(float position) {
  // Ends a running smooth scroll, which would otherwise overwrite this position in the next
  // LateUpdate.
  smooth_.active = false;
  SetScrollOffset(std::clamp(position, 0.0f, 1.0f) * std::max(ContentLength() - ViewLength(), 0.0f));
  UpdateVisibleRows();
}

void RecyclingList::ScrollTo(int itemIndex) {
  smooth_.active = false;
  // The inner max keeps the clamp's upper bound at 0 for an empty list, as std::clamp requires
  // bounds in order.
  SetScrollOffset(padding + static_cast<float>(std::clamp(itemIndex, 0, std::max(itemCount_ - 1, 0))) * Stride());
  UpdateVisibleRows();
}

void RecyclingList::SmoothScrollTo(int itemIndex, float seconds) {
  // Written as a negation so that NaN also jumps at once; LateUpdate divides by the seconds and
  // needs them positive.
  if (!(seconds > 0)) {
    ScrollTo(itemIndex);
    return;
  }
  const float hidden = std::max(ContentLength() - ViewLength(), 0.0f);
  const float target = padding + static_cast<float>(std::clamp(itemIndex, 0, std::max(itemCount_ - 1, 0))) * Stride();
  // The target is capped at the furthest reachable offset, so the motion uses the whole duration
  // instead of stopping early at the end of the list.
  smooth_ = {true, ScrollOffset(), std::min(target, hidden), 0, seconds};
}

// Parks all rows first so that none counts as still in range and skips its refill. The content is
// then resized and clamped before UpdateVisibleRows reads the scroll offset from it.
void RecyclingList::ResetItems(int count) {
  itemCount_ = std::max(count, 0);
  for (auto& row : rows_) {
    row->ItemIndex = -1;
    if (row->root) row->root->sceneObject().SetActive(false);
    parked_.push_back(std::move(row));
  }
  rows_.clear();
  if (RectTransform* content = Content()) {
    content->SetSizeWithCurrentAnchors(horizontal ? 0 : 1, ContentLength());
    scrollRect->ClampContent();
  }
  UpdateVisibleRows();
}

// Every item from `index` on moves, so every row is placed and filled again.
void RecyclingList::InsertItems(int, int count) {
  if (count > 0) ResetItems(itemCount_ + count);
}

void RecyclingList::RemoveItems(int index, int count) {
  if (count <= 0 || index < 0 || index >= itemCount_) return;
  // The count is cut to what exists: removing 5 at index 8 of 10 items removes 2.
  ResetItems(itemCount_ - std::min(count, itemCount_ - index));
}

void RecyclingList::Refresh() { FillAll(); }

void RecyclingList::FillAll() {
  for (auto& row : rows_) {
    Place(*row);
    Fill(*row);
  }
}

void RecyclingList::Fill(RowHolder& row) {
  // Counted before the call, so a fill that throws is counted too.
  ++rowFills_;
  detail::Lifecycle::CallOut(*this, "Filling a row", [&] { UpdateViewsHolder(row); });
}

// Pins the row to the start edge of the content and stretches its anchors across the other axis,
// where the row's own size delta is kept. The anchored position comes last because it is resolved
// against the anchors and pivot set before it.
void RecyclingList::Place(RowHolder& row) {
  if (!row.root) return;
  RectTransform& rect = *row.root;
  // With size 100, spacing 10 and padding 5, item 3 starts at 335; a vertical list negates this
  // because y grows upwards.
  const float start = padding + static_cast<float>(row.ItemIndex) * Stride();
  if (horizontal) {
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0, 1});
    rect.SetPivot({0, 0.5f});
    rect.SetSizeDelta({itemSize, rect.SizeDelta().y});
    rect.SetAnchoredPosition({start, 0});
  } else {
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({1, 1});
    rect.SetPivot({0.5f, 1});
    rect.SetSizeDelta({rect.SizeDelta().x, itemSize});
    rect.SetAnchoredPosition({0, -start});
  }
}

// The template wins when both sources are set. The exceptions thrown here are caught by
// UpdateVisibleRows, which reports them.
std::unique_ptr<RowHolder> RecyclingList::CreateViewsHolder(int itemIndex) {
  RectTransform* content = Content();
  if (!content) throw std::logic_error("the recycling list '" + Name() + "' has no scroll view content");
  auto row = std::make_unique<RowHolder>();
  if (itemTemplate) {
    row->Init(*itemTemplate, *content, itemIndex);
  } else if (rowFactory) {
    row->Init(rowFactory(Ref<RectTransform>(content)), *content, itemIndex);
  } else {
    throw std::logic_error("the recycling list '" + Name() + "' has no row template");
  }
  // Runs after Init, so an override can search the row through root.
  row->CollectViews();
  return row;
}

void RecyclingList::UpdateViewsHolder(RowHolder& newOrRecycled) {
  if (FillRow) FillRow(newOrRecycled);
}

void RecyclingList::UpdateVisibleRows() {
  if (!Content() || itemCount_ == 0) {
    for (auto& row : rows_) {
      row->ItemIndex = -1;
      if (row->root) row->root->sceneObject().SetActive(false);
      parked_.push_back(std::move(row));
    }
    rows_.clear();
    return;
  }
  // The items that overlap the view (one that only touches its edge does not), widened by
  // the margin; the small allowance absorbs float rounding of far-scrolled positions.
  constexpr float kAllowance = 1e-3f;
  // The lower bound keeps the divisions below valid when item size and spacing add up to zero or
  // less.
  const float stride = std::max(Stride(), 1e-3f);
  const float offset = ScrollOffset() - padding;
  // With stride 110, a view of 300, offset 220 and one extra row, items 2 to 4 overlap the view,
  // so first is 1 and last is 5.
  const int first =
      std::max(static_cast<int>(std::floor(offset / stride + kAllowance)) - extraRows, 0);
  const int last = std::min(
      static_cast<int>(std::ceil((offset + ViewLength()) / stride - kAllowance)) - 1 + extraRows,
      itemCount_ - 1);

  // Rows whose item left the range are parked; the ones still in range stay as they are.
  std::vector<std::unique_ptr<RowHolder>> kept;
  for (auto& row : rows_) {
    if (row->ItemIndex >= first && row->ItemIndex <= last) {
      kept.push_back(std::move(row));
    } else {
      // Parked without being deactivated, so a row reused in this same pass is not switched off
      // and on again; the loop at the end deactivates the ones left over.
      row->ItemIndex = -1;
      parked_.push_back(std::move(row));
    }
  }
  rows_.clear();
  std::size_t next = 0;
  for (int item = first; item <= last; ++item) {
    // Kept rows are in item order, so one cursor moving forward is enough to match them to items.
    if (next < kept.size() && kept[next]->ItemIndex == item) {
      rows_.push_back(std::move(kept[next++]));
      continue;
    }
    std::unique_ptr<RowHolder> row;
    if (!parked_.empty()) {
      // Taking from the back reuses rows parked in this pass first, which are still active.
      row = std::move(parked_.back());
      parked_.pop_back();
      row->ItemIndex = item;
      if (row->root) row->root->sceneObject().SetActive(true);
      ++rowsReused_;
    } else {
      try {
        row = CreateViewsHolder(item);
      } catch (...) {
        // No row can be made: the rows there are stay, and the next update tries again.
        detail::Lifecycle::ReportException("Making a row", Name());
        break;
      }
      ++rowsCreated_;
    }
    Place(*row);
    Fill(*row);
    rows_.push_back(std::move(row));
  }
  // Rows remain here only if the loop stopped early on a failed creation; without this they would
  // be destroyed with the local vector.
  for (; next < kept.size(); ++next) rows_.push_back(std::move(kept[next]));
  for (auto& row : parked_) {
    if (row->root && row->root->sceneObject().ActiveSelf()) row->root->sceneObject().SetActive(false);
  }
}

// The list keeps ownership, and a later update may give the same holder to another item, so the
// pointers should not be stored.
std::vector<const RowHolder*> RecyclingList::VisibleRows() const {
  std::vector<const RowHolder*> rows;
  for (const auto& row : rows_) rows.push_back(row.get());
  return rows;
}

const RowHolder* RecyclingList::RowOf(int itemIndex) const {
  for (const auto& row : rows_) {
    if (row->ItemIndex == itemIndex) return row.get();
  }
  return nullptr;
}

// Advances a smooth scroll linearly, then updates the rows even when none is running, which picks
// up scrolling done through the scroll view itself.
void RecyclingList::LateUpdate() {
  if (smooth_.active) {
    smooth_.elapsed += Time::DeltaTime();
    // Capping at 1 makes the last step land exactly on the target, however long the frame was.
    const float t = std::min(smooth_.elapsed / smooth_.seconds, 1.0f);
    SetScrollOffset(smooth_.from + (smooth_.to - smooth_.from) * t);
    if (t >= 1) smooth_.active = false;
  }
  UpdateVisibleRows();
}

void RecyclingList::OnDestroy() {
  rows_.clear();
  parked_.clear();
}

}  // namespace Engine
