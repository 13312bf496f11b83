/*
 * Passes keys and arguments to a localized label; values come in by value, so their strings are
 * moved on instead of copied.
 */
#include "mvvm/localized_text_watchers.h"

#include <utility>

#include "base/text.h"

namespace Korvel::MVVM::Watcher {

void LocalizedTextWatcher::OnValueChanged(std::string key) {
  if (Target) Target->SetKey(std::move(key));
}

void LocalizedTextWatcher::OnValueChanged(ListValue keyAndArgs) {
  if (!Target || !keyAndArgs || keyAndArgs->empty()) return;
  StringList& list = *keyAndArgs;
  if (list.size() == 1) {
    Target->SetKey(std::move(list.front()));
    return;
  }
  // The key is moved out before the erase shifts the rest down: {"k", "a", "b"} gives key "k" and
  // arguments {"a", "b"}.
  std::string key = std::move(list.front());
  list.erase(list.begin());
  Target->Format(std::move(key), std::move(list));
}

void LocalizedTextArgsWatcher::OnValueChanged(int arg) {
  if (Target) Target->SetArgs({ToText(arg)});
}

void LocalizedTextArgsWatcher::OnValueChanged(std::string arg) {
  if (Target) Target->SetArgs({std::move(arg)});
}

void LocalizedTextArgsWatcher::OnValueChanged(ListValue args) {
  if (Target && args) Target->SetArgs(std::move(*args));
}

}  // namespace Korvel::MVVM::Watcher
