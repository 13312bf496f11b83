#include "ui/scroll/optimized_scroll_view.h"

#include <utility>

#include "core/log.h"
#include "package/util.h"

namespace Korvel {

void OptimizedScrollView::SetDataSource(std::shared_ptr<IDataSource> source) {
  dataSource_ = std::move(source);
  missingReported_ = false;
}

void OptimizedScrollView::UpdateViewsHolder(Engine::RowHolder& newOrRecycled) {
  if (!dataSource_) {
    if (!missingReported_) {
      Log::Errorf("OptimizedScrollView {0} has no DataSource: set it before giving the list items",
                  Util::GetFullPath(transform()));
      missingReported_ = true;
    }
    return;
  }
  // The row may be filled with a source the call replaces; it lives to the call's end.
  const std::shared_ptr<IDataSource> source = dataSource_;
  source->SetupNode(newOrRecycled.root, newOrRecycled.ItemIndex);
}

}  // namespace Korvel
