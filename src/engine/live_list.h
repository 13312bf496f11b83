// Engine-internal: the enabled components of one kind that the animation step advances, where
// advancing one touches nothing but itself, so the order of the list does not matter. Each
// item keeps its place in the list in the member `Slot` (kOut while not in it); leaving
// swaps the last item into that place, so joining and leaving take constant time. An item
// must leave before it is destroyed. Not for use outside src/engine. Main thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace Engine::detail {

template <typename T, std::size_t T::*Slot>
class LiveList {
 public:
  static constexpr std::size_t kOut = static_cast<std::size_t>(-1);

  void Add(T& item) {
    if (item.*Slot != kOut) return;
    item.*Slot = items_.size();
    items_.push_back(&item);
  }
  void Remove(T& item) {
    const std::size_t slot = item.*Slot;
    if (slot == kOut) return;
    T* last = items_.back();
    items_[slot] = last;
    last->*Slot = slot;
    items_.pop_back();
    item.*Slot = kOut;
  }

  // Calls `visit` on every item; `visit` must not add or remove any.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (T* item : items_) visit(*item);
  }

 private:
  std::vector<T*> items_;
};

}  // namespace Engine::detail
