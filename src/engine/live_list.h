// Engine-internal: the components of one kind that the frame loop advances, in the order they
// were enabled. Entries are Refs, so a component destroyed without leaving the list is simply
// skipped; removed and dead entries are compacted on the next pass. Not for use outside
// src/engine. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/ref.h"

namespace Engine::detail {

template <typename T>
class LiveList {
 public:
  void Add(T& item) { items_.emplace_back(&item); }
  void Remove(const T& item) {
    for (auto& entry : items_) {
      if (entry.Handle() == item.Handle()) entry.Reset();
    }
  }

  // Calls `visit` on every live entry added before the pass began; entries added during the
  // pass wait for the next one.
  template <typename Visit>
  void ForEach(Visit visit) {
    const std::size_t count = items_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (T* item = items_[i].Get()) visit(*item);
    }
    std::erase_if(items_, [](const Ref<T>& entry) { return !entry; });
  }

 private:
  std::vector<Ref<T>> items_;
};

}  // namespace Engine::detail
