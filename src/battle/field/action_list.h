// The list walks shared by the action scheduler and the action managers. Internal.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace Battle::detail {

// The walk state kept beside a list of shared entries. While a pass runs, entries removed
// from the list are parked instead of dropped, so a step that removes the running entry (or
// empties the list) never destroys it mid-call; the parked handles go when the outermost
// pass ends. The pass itself touches no reference counts.
template <typename T>
struct ListWalk {
  std::vector<std::shared_ptr<T>> parked;
  int depth = 0;

  void Drop(std::shared_ptr<T> entry) {
    if (depth > 0) parked.push_back(std::move(entry));
  }
};

// Marks a pass as running for its lifetime. Leaving it, by return or by an exception from a
// step, ends the pass: once the outermost pass is over the parked entries go.
template <typename T>
class PassScope {
 public:
  explicit PassScope(ListWalk<T>& walk) : walk_(walk) { ++walk_.depth; }
  ~PassScope() {
    if (--walk_.depth == 0) walk_.parked.clear();
  }
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  ListWalk<T>& walk_;
};

// Scans from the last entry to the first and removes each entry for which `remove` holds,
// taking out the first equal entry of the list (so duplicates go in list order).
template <typename T, typename Predicate>
void RemoveFromLast(std::vector<std::shared_ptr<T>>& list, ListWalk<T>& walk, Predicate remove) {
  for (std::size_t index = list.size(); index-- > 0;) {
    if (index >= list.size()) continue;
    if (!remove(*list[index])) continue;
    auto first = std::find(list.begin(), list.end(), list[index]);
    walk.Drop(std::move(*first));
    list.erase(first);
  }
}

// Removes every entry at once, from the last to the first.
template <typename T>
void RemoveAll(std::vector<std::shared_ptr<T>>& list, ListWalk<T>& walk) {
  while (!list.empty()) {
    walk.Drop(std::move(list.back()));
    list.pop_back();
  }
}

// Removes in one sweep, from the last to the first as RemoveFromLast would, the entries for
// which `remove` holds, calling `removed` on each first; the others keep their order: they
// gather at the back of the part from the first removal on, then move down at once.
template <typename T, typename Predicate, typename Removed>
void RemoveWhere(std::vector<std::shared_ptr<T>>& list, ListWalk<T>& walk, Predicate remove, Removed removed) {
  const auto keep = [&remove](const std::shared_ptr<T>& entry) { return !entry || !remove(*entry); };
  const std::size_t first =
      static_cast<std::size_t>(std::find_if_not(list.begin(), list.end(), keep) - list.begin());
  if (first == list.size()) return;
  std::size_t back = list.size();
  for (std::size_t index = list.size(); index-- > first;) {
    if (!keep(list[index])) {
      removed(*list[index]);
      walk.Drop(std::move(list[index]));
    } else if (--back != index) {
      list[back] = std::move(list[index]);
    }
  }
  const auto kept = std::move(list.begin() + static_cast<std::ptrdiff_t>(back), list.end(),
                              list.begin() + static_cast<std::ptrdiff_t>(first));
  list.erase(kept, list.end());
}

// One pass: runs `step` on every enabled entry, walking by index and re-reading the length
// before each step (entries appended by a step run in the same pass), then removes the
// disabled entries. A step that throws ends the pass there; the disabled entries then go with
// the next pass.
template <typename T, typename Step>
void Pass(std::vector<std::shared_ptr<T>>& list, ListWalk<T>& walk, Step step) {
  {
    const PassScope<T> running(walk);
    for (std::size_t index = 0; index < list.size(); ++index) {
      T* entry = list[index].get();
      if (entry && entry->m_bEnable) step(*entry);
    }
  }
  // Nothing of this list runs any more (unless this pass is nested in another one of it), so
  // the disabled entries can go at once.
  RemoveWhere(list, walk, [](const T& entry) { return !entry.m_bEnable; }, [](T&) {});
}

}  // namespace Battle::detail
