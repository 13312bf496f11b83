// The two list walks shared by the action scheduler and the action managers. Internal.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace Battle::detail {

// Runs `step` on every enabled entry, walking by index and re-reading the length before each
// step, so entries appended by a step run in the same walk. The running entry is held by a
// copy of its handle, so a step that empties the list cannot destroy it mid-call.
template <typename T, typename Step>
void RunEnabled(std::vector<std::shared_ptr<T>>& list, Step step) {
  for (std::size_t index = 0; index < list.size(); ++index) {
    std::shared_ptr<T> entry = list[index];
    if (entry && entry->m_bEnable) step(*entry);
  }
}

// Scans from the last entry to the first and removes each entry for which `remove` holds,
// taking out the first equal entry of the list (so duplicates go in list order).
template <typename T, typename Predicate>
void RemoveFromLast(std::vector<std::shared_ptr<T>>& list, Predicate remove) {
  for (std::size_t index = list.size(); index-- > 0;) {
    if (index >= list.size()) continue;
    if (!remove(*list[index])) continue;
    auto first = std::find(list.begin(), list.end(), list[index]);
    // Keep the removed handle alive until the list is consistent again.
    std::shared_ptr<T> removed = std::move(*first);
    list.erase(first);
  }
}

}  // namespace Battle::detail
