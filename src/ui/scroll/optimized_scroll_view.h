// OptimizedScrollView: the recycling list fed by a script. Its DataSource fills each row for
// its item when the list makes the row or hands it to another item; everything else (the item
// count, inserting and removing, refreshing, scrolling to an item, the normalized position) is
// the recycling list's own. A list given items without a DataSource says so once on the
// console and leaves its rows unfilled. Main thread only.
#pragma once

#include <memory>

#include "engine/recycling_list.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"

namespace Korvel {

class OptimizedScrollView : public Engine::RecyclingList {
 public:
  class IDataSource {
   public:
    virtual ~IDataSource() = default;
    // Fills the row whose root is `transform` with the data of item `itemIndex` (0-based).
    virtual void SetupNode(Engine::Ref<Engine::RectTransform> transform, int itemIndex) = 0;
  };

  const std::shared_ptr<IDataSource>& DataSource() const { return dataSource_; }
  void SetDataSource(std::shared_ptr<IDataSource> source);

 protected:
  // Calls DataSource.SetupNode with the row's root and item.
  void UpdateViewsHolder(Engine::RowHolder& newOrRecycled) override;

 private:
  std::shared_ptr<IDataSource> dataSource_;
  bool missingReported_ = false;
};

}  // namespace Korvel
